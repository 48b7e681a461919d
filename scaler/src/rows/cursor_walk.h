// The walk of one row by cursors, for any sample type and pixel size: the
// Walkers route of the fast kernels and the ends of the vector routes.
// Several independent cursors (walkers), each covering every kWalkers-th destination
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

// Body pixels from `begin` on by one cursor that stands before `begin`.
template <typename Sample, int kChannels>
void walkSingle(Sample* dst, const Sample* src, int begin, RowCursor cursor, const RowPlan& plan) {
  const BresenhamSteps& steps = plan.steps;
  const int carryAt = plan.dstWidth - steps.fractionStep;
  for (int i = begin; i < steps.bodyLength; ++i) {
    pixelAt<Sample, kChannels>(dst + static_cast<std::ptrdiff_t>(i) * kChannels, src, cursor,
                               steps.threshold);
    stepCursor(cursor, steps.wholeStep, steps.fractionStep, carryAt);
  }
}

// Every body pixel by kWalkers cursors, the last few by one.
template <typename Sample, int kChannels>
void walkInterleaved(Sample* dst, const Sample* src, const RowPlan& plan) {
  const BresenhamSteps& steps = plan.steps;
  const int covered = steps.bodyLength - steps.bodyLength % kWalkers;
  const int walkerCarryAt = plan.dstWidth - plan.walkerFraction;
  RowCursor walkers[kWalkers];
  std::copy(plan.walkerStarts, plan.walkerStarts + kWalkers, walkers);
  for (int i = 0; i < covered; i += kWalkers) {
    for (int k = 0; k < kWalkers; ++k) {
      pixelAt<Sample, kChannels>(dst + static_cast<std::ptrdiff_t>(i + k) * kChannels, src,
                                 walkers[k], steps.threshold);
      stepCursor(walkers[k], plan.walkerWhole, plan.walkerFraction, walkerCarryAt);
    }
  }
  // Walker 0 now stands before pixel `covered`.
  walkSingle<Sample, kChannels>(dst, src, covered, walkers[0], plan);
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

// The rest of a row after the `done` pixels that a kernel made, by the
// cursor it left: the body's rest, then the tail.
template <typename Sample, int kChannels>
void finishRow(Sample* dst, const Sample* src, int done, RowCursor cursor, const RowPlan& plan) {
  walkSingle<Sample, kChannels>(dst, src, done, cursor, plan);
  fillTail<Sample, kChannels>(dst, src, plan);
}

// The mean of two scaled rows from pixel `done` on, into `out`, which may
// be `upper`.
template <typename Sample, int kChannels>
void meanFrom(Sample* out, const Sample* upper, const Sample* lower, int done,
              const RowPlan& plan) {
  const std::ptrdiff_t from = static_cast<std::ptrdiff_t>(done) * kChannels;
  const std::ptrdiff_t count = static_cast<std::ptrdiff_t>(plan.dstWidth) * kChannels - from;
  if (out == upper)
    averageRowsFast(out + from, lower + from, count);
  else
    averageRowsIntoFast(out + from, upper + from, lower + from, count);
}

// The tails of a mean: the tail of the row below, then its mean with the
// row above's.
template <typename Sample, int kChannels>
void meanTail(Sample* out, Sample* lower, const Sample* upper, const Sample* srcBelow,
              const RowPlan& plan) {
  fillTail<Sample, kChannels>(lower, srcBelow, plan);
  meanFrom<Sample, kChannels>(out, upper, lower, plan.steps.bodyLength, plan);
}
