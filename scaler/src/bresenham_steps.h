// The set-up shared by the row walk and the plane walk: how a cursor over
// srcLength items steps to produce dstLength items.
#pragma once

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
