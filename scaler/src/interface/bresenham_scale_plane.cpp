/*
 * Returns early on any size below 1, and otherwise hands the packed plane to walkPlane with
 * kSampleKernels.
 */
#include "bresenham_scaler.h"
#include "plane_walk.h"

void bresenhamScalePlane(uint8_t* dst, const uint8_t* src, int srcWidth,
                         int srcHeight, int dstWidth, int dstHeight,
                         float midFactor) {
  if (srcWidth < 1 || srcHeight < 1 || dstWidth < 1 || dstHeight < 1) return;
  walkPlane(dst, src, srcWidth, srcHeight, dstWidth, dstHeight, midFactor,
            kSampleKernels);
}
