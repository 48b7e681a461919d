// The reference kernels: the plain walk, pixel by pixel and channel by
// channel, for either sample type. They define the output.
#include "row_kernels.h"

namespace {

// The mean of two samples, rounded down; int holds the sum of any two.
template <typename Sample>
Sample floorMean(Sample first, Sample second) {
  return static_cast<Sample>((static_cast<int>(first) + static_cast<int>(second)) >> 1);
}

}  // namespace

// Walks the row with an integer error term instead of computing each position. With wholeStep 1,
// fractionStep 2 and dstWidth 3, the body takes source pixels 0, 1 and 3. src must hold one more
// pixel after any that averages.
template <typename Sample>
void scaleRowReference(Sample* dst, const Sample* src, const RowPlan& plan) {
  const BresenhamSteps& steps = plan.steps;
  const int channels = plan.channels;
  const Sample* cursor = src;
  int fraction = 0;
  for (int i = 0; i < steps.bodyLength; ++i) {
    // Decided from the fraction before this pixel's step; the blend partner is the same channel of
    // the next source pixel, hence the offset by channels.
    const bool averages = fraction >= steps.threshold;
    for (int c = 0; c < channels; ++c)
      *dst++ = averages ? floorMean(cursor[c], cursor[channels + c]) : cursor[c];
    // Widened before multiplying, so the step in samples is not computed in int.
    cursor += static_cast<std::ptrdiff_t>(steps.wholeStep) * channels;
    // Same as "add fractionStep, carry when it reaches dstWidth", written so
    // that the sum cannot overflow for widths near the int limit.
    if (fraction >= plan.dstWidth - steps.fractionStep) {
      // Equals fraction + fractionStep - dstWidth: in the example above, 2 becomes 2 - (3 - 2) =
      // 1, and the carry moves the cursor one extra pixel.
      fraction -= plan.dstWidth - steps.fractionStep;
      cursor += channels;
    } else {
      fraction += steps.fractionStep;
    }
  }
  // The tail repeats the pixel where the body left the cursor, without averaging or stepping. With
  // no tail the cursor is not read again, so it may then stand past the row's end.
  for (int i = 0; i < steps.tailLength; ++i)
    for (int c = 0; c < channels; ++c) *dst++ = cursor[c];
}

// Averages in place; count is in samples, so a row of several channels needs width times channels.
// Each call rounds down, so the order in which rows are folded in can change the result.
template <typename Sample>
void averageRowsReference(Sample* accumulated, const Sample* below, std::ptrdiff_t count) {
  for (std::ptrdiff_t x = 0; x < count; ++x) accumulated[x] = floorMean(accumulated[x], below[x]);
}

template <typename Sample>
void averageRowsIntoReference(Sample* out, const Sample* upper, const Sample* lower,
                              std::ptrdiff_t count) {
  for (std::ptrdiff_t x = 0; x < count; ++x) out[x] = floorMean(upper[x], lower[x]);
}

template <typename Sample>
void scaleRowPairReference(Sample* scan, Sample* ahead, const Sample* src,
                           const Sample* srcBelow, const RowPlan& plan) {
  scaleRowPairBy<Sample, scaleRowReference<Sample>, averageRowsReference<Sample>>(scan, ahead, src,
                                                                                 srcBelow, plan);
}

template <typename Sample>
void scaleBelowAndAverageReference(Sample* scan, Sample* ahead, const Sample* srcBelow,
                                   const RowPlan& plan) {
  scaleBelowAndAverageBy<Sample, scaleRowReference<Sample>, averageRowsReference<Sample>>(
      scan, ahead, srcBelow, plan);
}

// Takes the averaging kernel with a separate output, because upper is const and cannot be averaged
// in place.
template <typename Sample>
void scaleBelowAndAverageIntoReference(Sample* out, Sample* lower, const Sample* upper,
                                       const Sample* srcBelow, const RowPlan& plan) {
  scaleBelowAndAverageIntoBy<Sample, scaleRowReference<Sample>, averageRowsIntoReference<Sample>>(
      out, lower, upper, srcBelow, plan);
}

// The templates are defined in this source file, so another sample type needs its own line below
// to be linkable from elsewhere.
#define INSTANTIATE_REFERENCE(Sample)                                                          \
  template void scaleRowReference(Sample*, const Sample*, const RowPlan&);                     \
  template void averageRowsReference(Sample*, const Sample*, std::ptrdiff_t);                           \
  template void averageRowsIntoReference(Sample*, const Sample*, const Sample*, std::ptrdiff_t);        \
  template void scaleRowPairReference(Sample*, Sample*, const Sample*, const Sample*,          \
                                      const RowPlan&);                                         \
  template void scaleBelowAndAverageReference(Sample*, Sample*, const Sample*, const RowPlan&);   \
  template void scaleBelowAndAverageIntoReference(Sample*, Sample*, const Sample*, const Sample*, \
                                                  const RowPlan&);
INSTANTIATE_REFERENCE(uint8_t)
INSTANTIATE_REFERENCE(uint16_t)
