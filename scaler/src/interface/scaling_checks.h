// The refusals of the C interface, checked before anything is written.
#pragma once

#include "plane_walk.h"

// BRESENHAM_SCALER_OK, or the code of the first of these that fails: null
// pointers, sizes, channels, strides, an image too large to address.
template <typename Sample>
int checkPlaneScaling(const PlaneScaling<Sample>& scaling);

// Whether 0 <= firstRow <= endRow <= dstHeight.
inline bool isBandOf(int firstRow, int endRow, int dstHeight) {
  return 0 <= firstRow && firstRow <= endRow && endRow <= dstHeight;
}

// The same, then the band and the thread count: BRESENHAM_SCALER_OK for a
// run that may start.
template <typename Sample>
int checkScalingRun(const PlaneScaling<Sample>& scaling, int firstRow, int endRow, int threads);
