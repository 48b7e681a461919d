// The set-up shared by the row walk and the plane walk: how a cursor over
// srcLength items steps to produce dstLength items.
#pragma once

#include <cstddef>

struct BresenhamSteps {
  int wholeStep;     // whole source items advanced per destination item
  int fractionStep;  // added to the fraction per destination item
  int threshold;     // fraction from which a destination item is averaged
  int tailLength;    // final destination items repeating the last source item
  int bodyLength;    // destination items produced by the stepping loop
};

// Both lengths must be at least 1. A midFactor below 0.5 (or NaN) counts as
// 0.5; a threshold beyond the int range means "never average".
BresenhamSteps makeBresenhamSteps(int srcLength, int dstLength,
                                  float midFactor);

// The stepping loop's cursor: before each destination item, the source
// item under it and the fraction beyond, in units of 1/dstLength.
struct BresenhamCursor {
  BresenhamCursor(const BresenhamSteps& steps, int dstLength)
      : steps(steps), carryAt(dstLength - steps.fractionStep) {}
  bool averages() const { return fraction >= steps.threshold; }
  // Moves on by one destination item; the fraction is carried before it is
  // added, so the sum cannot overflow for lengths near the int limit.
  void step() {
    position += steps.wholeStep;
    if (fraction >= carryAt) {
      fraction -= carryAt;
      ++position;
    } else {
      fraction += steps.fractionStep;
    }
  }
  const BresenhamSteps& steps;
  const int carryAt;
  std::ptrdiff_t position = 0;
  int fraction = 0;
};
