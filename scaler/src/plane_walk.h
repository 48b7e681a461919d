// The walk down a plane, parameterised by its row kernels so that the same
// walk runs with the reference kernels (the definition of the output) and
// with the fast ones (what bresenhamScalePlane uses).
#pragma once

#include <cstdint>

#include "row_kernels.h"

struct PlaneKernels {
  ScaleRowKernel scaleRow;
  AverageRowsKernel averageRows;
};

// All sizes at least 1; see bresenhamScalePlane.
void walkPlane(uint8_t* dst, const uint8_t* src, int srcWidth, int srcHeight,
               int dstWidth, int dstHeight, float midFactor,
               const PlaneKernels& kernels);
