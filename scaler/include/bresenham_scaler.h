// Integer-only Bresenham scaler for 8-bit sample planes.
//
// A sample plane is width x height unsigned 8-bit samples stored row after
// row with a row stride equal to the width. Sources are only read, every
// destination sample is written exactly once, and source and destination
// must not overlap. No function here allocates beyond the plane scaler's two
// line buffers or keeps state between calls.
#pragma once

#include <cstdint>

// Scales one row of srcWidth samples to dstWidth samples. A destination
// sample is the source sample under the cursor, or the floor mean of it and
// the next one once the cursor lies at least midFactor of the way to it.
// Rows that keep or gain length end with copies of the last source sample.
// Widths below 1 make the call return without touching either row; a
// midFactor below 0.5 (or NaN) is taken as 0.5, so no read passes the row.
void bresenhamScaleRow(uint8_t* dst, const uint8_t* src, int srcWidth,
                       int dstWidth, float midFactor);

// Scales a srcWidth x srcHeight plane to dstWidth x dstHeight: each
// destination row is one source row scaled along its length, averaged with
// the scaled row below once the accumulated fraction reaches the mid-point
// threshold. Sizes below 1 make the call return without touching either
// plane. Throws std::bad_alloc if its two line buffers cannot be obtained.
void bresenhamScalePlane(uint8_t* dst, const uint8_t* src, int srcWidth,
                         int srcHeight, int dstWidth, int dstHeight,
                         float midFactor);

// Mean of two samples, rounded down.
inline int averagePixels(uint8_t first, uint8_t second) {
  return (first + second) >> 1;
}
