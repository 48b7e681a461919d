#include "bresenham_steps.h"

#include <climits>

namespace {

int midPointThreshold(int dstLength, float midFactor) {
  // Below 0.5 the walk would average the last source item with one past it.
  const double factor = midFactor >= 0.5f ? midFactor : 0.5;
  const double product = static_cast<double>(dstLength) * factor;
  // The fraction never reaches INT_MAX, so it stands for "never average".
  if (product >= static_cast<double>(INT_MAX)) return INT_MAX;
  return static_cast<int>(product);
}

}  // namespace

BresenhamSteps makeBresenhamSteps(int srcLength, int dstLength,
                                  float midFactor) {
  BresenhamSteps steps;
  steps.wholeStep = srcLength / dstLength;
  steps.fractionStep = srcLength % dstLength;
  steps.threshold = midPointThreshold(dstLength, midFactor);
  // 64-bit so that 2 x srcLength cannot overflow for any int length.
  steps.tailLength =
      dstLength < srcLength
          ? 0
          : static_cast<int>(dstLength / (2 * static_cast<long long>(srcLength)) + 1);
  steps.bodyLength = dstLength - steps.tailLength;
  return steps;
}
