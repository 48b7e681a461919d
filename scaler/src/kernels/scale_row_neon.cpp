// The Shuffles route at the NEON level (aarch64, where NEON is always
// present).
#include <arm_neon.h>

#include <cstring>

#include "row_kernels.h"

namespace neon {
#define VECTOR_FN inline
#include "vector_neon.inc"
#include "shuffle_groups.inc"
#undef VECTOR_FN
}  // namespace neon

const RouteKernels kShufflesNeon = {neon::scaleRowShuffles, neon::scaleRowPairShuffles};

// Halving keeps the even bytes: ld2 splits 32 bytes into the even and the
// odd ones.
const RouteKernels kHalvingNeon = {nullptr, nullptr, [](uint8_t* dst, const uint8_t* src, int count) {
  int i = 0;
  for (; i + 16 <= count; i += 16) vst1q_u8(dst + i, vld2q_u8(src + 2 * i).val[0]);
  return i;
}};
