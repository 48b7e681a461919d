// The refusals of the C interface, checked before anything is written.
#pragma once

#include "plane_walk.h"

// BRESENHAM_SCALER_OK, or the code of the first of these that fails: null
// pointers, sizes, channels, strides, an image too large to address.
template <typename Sample>
int checkPlaneScaling(const PlaneScaling<Sample>& scaling);

// Whether 0 <= firstRow <= endRow <= dstHeight.
bool isBandOf(int firstRow, int endRow, int dstHeight);
