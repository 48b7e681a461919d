#include "bresenham_scaler.h"
#include "row_kernels.h"

void scaleRowReference(uint8_t* dst, const uint8_t* src, int /*srcWidth*/,
                       int dstWidth, const BresenhamSteps& steps) {
  const uint8_t* cursor = src;
  int fraction = 0;
  for (int i = 0; i < steps.bodyLength; ++i) {
    int sample = cursor[0];
    if (fraction >= steps.threshold) sample = averagePixels(cursor[0], cursor[1]);
    *dst++ = static_cast<uint8_t>(sample);
    cursor += steps.wholeStep;
    // Same as "add fractionStep, carry when it reaches dstWidth", written so
    // that the sum cannot overflow for widths near the int limit.
    if (fraction >= dstWidth - steps.fractionStep) {
      fraction -= dstWidth - steps.fractionStep;
      ++cursor;
    } else {
      fraction += steps.fractionStep;
    }
  }
  for (int i = 0; i < steps.tailLength; ++i) *dst++ = *cursor;
}
