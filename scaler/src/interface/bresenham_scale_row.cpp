/*
 * Scales one row of 8-bit samples through a freshly made plan; sizes below 1 write nothing.
 */
#include "bresenham_scaler.h"
#include "row_kernels.h"

void bresenhamScaleRow(uint8_t* dst, const uint8_t* src, int srcWidth,
                       int dstWidth, float midFactor) {
  if (srcWidth < 1 || dstWidth < 1) return;
  scaleRowSamples(dst, src, makeRowPlan(srcWidth, dstWidth, midFactor));
}
