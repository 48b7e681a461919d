// Runs a check once at every SIMD level the machine has, each forced in
// turn, then gives the library back its own choice.
#pragma once

#include <gtest/gtest.h>

#include "simd_level.h"

template <typename Check>
void atEverySimdLevel(Check check) {
  const SimdLevel chosen = activeSimdLevel();
  for (const SimdLevel level : supportedSimdLevels()) {
    SCOPED_TRACE(std::string("SIMD level ") + simdLevelName(level));
    forceSimdLevel(level);
    check();
    if (::testing::Test::HasFatalFailure()) break;
  }
  forceSimdLevel(chosen);
}
