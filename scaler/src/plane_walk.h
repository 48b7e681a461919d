// The walk down a plane, parameterised by its row kernels so that the same
// walk runs with the reference kernels (the definition of the output) and
// with the fast ones (what bresenhamScalePlane uses).
#pragma once

#include <cstdint>

#include "row_kernels.h"

struct PlaneKernels {
  ScaleRowKernel scaleRow;
  ScaleRowPairKernel scaleRowPair;  // used when a row and the row below both need scaling
  AverageRowsKernel averageRows;
  ScaleBelowAndAverageKernel scaleBelowAndAverage;  // averaging with a row scaled afresh
};

inline constexpr PlaneKernels kReferenceKernels{scaleRowReference, scaleRowPairReference,
                                                averageRowsReference,
                                                scaleBelowAndAverageReference};
inline constexpr PlaneKernels kFastKernels{scaleRowFast, scaleRowPairFast, averageRowsFast,
                                           scaleBelowAndAverageFast};

// All sizes at least 1; see bresenhamScalePlane.
void walkPlane(uint8_t* dst, const uint8_t* src, int srcWidth, int srcHeight,
               int dstWidth, int dstHeight, float midFactor,
               const PlaneKernels& kernels);
