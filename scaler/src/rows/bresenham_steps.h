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

// A cursor over the source: the item under it and the fraction of an item
// beyond, in units of 1/dstLength.
struct RowCursor {
  std::ptrdiff_t position;
  int fraction;
};

// The cursor before destination item `index`, by the closed form: source
// item floor(index x srcLength / dstLength), fraction the remainder.
inline RowCursor cursorBefore(long long index, int srcLength, int dstLength) {
  const long long exact = index * srcLength;
  return {static_cast<std::ptrdiff_t>(exact / dstLength), static_cast<int>(exact % dstLength)};
}

// Moves on by `whole` items and fraction/dstLength; carryAt is dstLength -
// fraction, so the fraction is carried before it is added and the sum
// cannot overflow for lengths near the int limit.
inline void stepCursor(RowCursor& cursor, std::ptrdiff_t whole, int fraction, int carryAt) {
  cursor.position += whole;
  if (cursor.fraction >= carryAt) {
    cursor.fraction -= carryAt;
    ++cursor.position;
  } else {
    cursor.fraction += fraction;
  }
}

// The stepping loop's cursor: before each destination item, the source
// item under it and the fraction beyond; from the first item, or from the
// closed form's cursor before item `index` of srcLength -> dstLength.
struct BresenhamCursor : RowCursor {
  BresenhamCursor(const BresenhamSteps& steps, int dstLength)
      : RowCursor{0, 0}, steps(steps), carryAt(dstLength - steps.fractionStep) {}
  BresenhamCursor(const BresenhamSteps& steps, int srcLength, int dstLength, long long index)
      : RowCursor(cursorBefore(index, srcLength, dstLength)),
        steps(steps),
        carryAt(dstLength - steps.fractionStep) {}
  bool averages() const { return fraction >= steps.threshold; }
  // Moves on by one destination item.
  void step() { stepCursor(*this, steps.wholeStep, steps.fractionStep, carryAt); }
  const BresenhamSteps& steps;
  const int carryAt;
};
