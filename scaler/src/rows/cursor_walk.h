// The walk of one row by cursors, for any sample type and pixel size: the
// Walkers route of the fast kernels and the ends of the vector routes.
// Several independent cursors, each covering every kRowLanes-th destination
// pixel, break the carry chain of a single fraction so that the CPU can
// overlap their steps. Averaging is branch-free: the mean of a sample with
// itself is that sample, so the second pixel is read at position +
// (fraction >= threshold), which is inside the row whenever it is 1.
#pragma once

#include <algorithm>
#include <cstring>

#include "row_kernels.h"

template <typename Sample, int kChannels>
inline void pixelAt(Sample* dst, const Sample* src, const RowCursor& cursor, int threshold) {
  const Sample* first = src + cursor.position * kChannels;
  const Sample* second = first + (cursor.fraction >= threshold) * kChannels;
  for (int c = 0; c < kChannels; ++c)
    dst[c] = static_cast<Sample>((static_cast<int>(first[c]) + second[c]) >> 1);
}

// Moves by `whole` pixels and fraction/dstWidth; carryAt is dstWidth -
// fraction, so the sum never overflows.
inline void advance(RowCursor& cursor, std::ptrdiff_t whole, int fraction, int carryAt) {
  cursor.position += whole;
  if (cursor.fraction >= carryAt) {
    cursor.fraction -= carryAt;
    ++cursor.position;
  } else {
    cursor.fraction += fraction;
  }
}

// Body pixels from `begin` on by one cursor that stands before `begin`.
template <typename Sample, int kChannels>
void walkSingle(Sample* dst, const Sample* src, int begin, RowCursor cursor, const RowPlan& plan) {
  const BresenhamSteps& steps = plan.steps;
  const int carryAt = plan.dstWidth - steps.fractionStep;
  for (int i = begin; i < steps.bodyLength; ++i) {
    pixelAt<Sample, kChannels>(dst + static_cast<std::ptrdiff_t>(i) * kChannels, src, cursor,
                               steps.threshold);
    advance(cursor, steps.wholeStep, steps.fractionStep, carryAt);
  }
}

// Every body pixel by kRowLanes cursors, the last few by one.
template <typename Sample, int kChannels>
void walkInterleaved(Sample* dst, const Sample* src, const RowPlan& plan) {
  const BresenhamSteps& steps = plan.steps;
  const int covered = steps.bodyLength - steps.bodyLength % kRowLanes;
  const int laneCarryAt = plan.dstWidth - plan.laneFraction;
  RowCursor lanes[kRowLanes];
  std::copy(plan.laneStarts, plan.laneStarts + kRowLanes, lanes);
  for (int i = 0; i < covered; i += kRowLanes) {
    for (int lane = 0; lane < kRowLanes; ++lane) {
      pixelAt<Sample, kChannels>(dst + static_cast<std::ptrdiff_t>(i + lane) * kChannels, src,
                                 lanes[lane], steps.threshold);
      advance(lanes[lane], plan.laneWhole, plan.laneFraction, laneCarryAt);
    }
  }
  // Lane 0 now stands before pixel `covered`.
  walkSingle<Sample, kChannels>(dst, src, covered, lanes[0], plan);
}

// Copies of the last source pixel after the body.
template <typename Sample, int kChannels>
void fillTail(Sample* dst, const Sample* src, const RowPlan& plan) {
  if (plan.steps.tailLength == 0) return;
  const Sample* last = src + static_cast<std::ptrdiff_t>(plan.srcWidth - 1) * kChannels;
  Sample* out = dst + static_cast<std::ptrdiff_t>(plan.steps.bodyLength) * kChannels;
  if constexpr (sizeof(Sample) == 1 && kChannels == 1) {
    std::memset(out, *last, static_cast<std::size_t>(plan.steps.tailLength));
  } else {
    for (int i = 0; i < plan.steps.tailLength; ++i, out += kChannels)
      std::copy(last, last + kChannels, out);
  }
}

// The tails of a mean: the tail of the row below, then its mean with the
// row above's.
template <typename Sample, int kChannels>
void meanTail(Sample* out, Sample* lower, const Sample* upper, const Sample* srcBelow,
              const RowPlan& plan) {
  fillTail<Sample, kChannels>(lower, srcBelow, plan);
  const std::ptrdiff_t body = static_cast<std::ptrdiff_t>(plan.steps.bodyLength) * kChannels;
  const std::ptrdiff_t tail = static_cast<std::ptrdiff_t>(plan.steps.tailLength) * kChannels;
  if (out == upper)
    averageRowsFast(out + body, lower + body, tail);
  else
    averageRowsIntoFast(out + body, upper + body, lower + body, tail);
}
