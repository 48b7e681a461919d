// The pixel functions of the C interface for one sample type, so that a
// test can be written once for both.
#pragma once

#include <cstdint>

#include "bresenham_scaler.h"

template <typename Sample>
struct PixelFunctions;
template <>
struct PixelFunctions<uint8_t> {
  static constexpr auto whole = bresenhamScalePixels;
  static constexpr auto rows = bresenhamScalePixelsRows;
  static constexpr auto threaded = bresenhamScalePixelsThreaded;
};
template <>
struct PixelFunctions<uint16_t> {
  static constexpr auto whole = bresenhamScalePixels16;
  static constexpr auto rows = bresenhamScalePixels16Rows;
  static constexpr auto threaded = bresenhamScalePixels16Threaded;
};
