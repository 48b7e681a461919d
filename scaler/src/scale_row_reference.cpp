/*
 * Scales a row one sample at a time with an integer cursor and fraction, and builds the two-row
 * averages from that same plain loop.
 */
#include "bresenham_scaler.h"
#include "row_kernels.h"

void scaleRowReference(uint8_t* dst, const uint8_t* src, const RowPlan& plan) {
  const BresenhamSteps& steps = plan.steps;
  const uint8_t* cursor = src;
  int fraction = 0;
  for (int i = 0; i < steps.bodyLength; ++i) {
    int sample = cursor[0];
    // The byte after the cursor is read only when the sample averages.
    if (fraction >= steps.threshold) sample = averagePixels(cursor[0], cursor[1]);
    *dst++ = static_cast<uint8_t>(sample);
    cursor += steps.wholeStep;
    // Same as "add fractionStep, carry when it reaches dstWidth", written so
    // that the sum cannot overflow for widths near the int limit.
    if (fraction >= plan.dstWidth - steps.fractionStep) {
      // With dstWidth 3 and fractionStep 2 the fraction runs 0, 2, 1, 0, carrying on the last two
      // steps.
      fraction -= plan.dstWidth - steps.fractionStep;
      ++cursor;
    } else {
      fraction += steps.fractionStep;
    }
  }
  for (int i = 0; i < steps.tailLength; ++i) *dst++ = *cursor;
}

void scaleRowPairReference(uint8_t* scan, uint8_t* ahead, const uint8_t* src,
                           const uint8_t* srcBelow, const RowPlan& plan) {
  scaleRowReference(scan, src, plan);
  scaleRowReference(ahead, srcBelow, plan);
  averageRowsReference(scan, ahead, plan.dstWidth);
}

// `scan` must already hold the scaled upper row.
void scaleBelowAndAverageReference(uint8_t* scan, uint8_t* ahead, const uint8_t* srcBelow,
                                   const RowPlan& plan) {
  scaleRowReference(ahead, srcBelow, plan);
  averageRowsReference(scan, ahead, plan.dstWidth);
}
