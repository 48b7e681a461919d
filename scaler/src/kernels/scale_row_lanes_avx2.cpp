// The Lanes route of 4-byte pixels (8-bit RGBA, BGRA, 16-bit pairs) for x86
// CPUs with AVX2: a pixel is one 32-bit lane, and eight destination pixels
// come from the row plan's column map in one register.
//
// Enlargements (Window): the eight pixels of a group lie within 8 pixels of
// its first one, so one vpermd of the 8 pixels from the group's base picks
// them, and the same offsets into the 8 pixels one on pick their partners.
// Shrinks to about 1.9 times (TwoWindows): 16 pixels from the base, two
// vpermd and a blend by the offset's bit 3; the halving without means
// (EverySecond) by a shufps of the even pixels. Larger shrinks (Gather): the
// pixels taken and their partners, each loaded alone, so only those pixels
// are read (on AMD's Zen 3 that took half the time of vpgatherdd).
//
// Each kernel makes one pass over the groups, with every output of a group
// written while it is in registers: a row and the row below, their mean,
// or the row below and its mean with a row already scaled. Windows near the
// row's end are masked loads, and the last group's stores masked, so
// nothing past either row is touched; the tail is written after.
#include <algorithm>

#include "cursor_walk.h"
#include "row_kernels.h"

#if defined(__x86_64__) || defined(__i386__)

#include <immintrin.h>

#define KERNEL __attribute__((target("avx2")))

namespace {

// The floor mean of samples: avg rounds up, so the odd sums' half is taken
// back.
template <typename Sample>
KERNEL inline __m256i floorMean(__m256i a, __m256i b) {
  const __m256i odd = _mm256_xor_si256(a, b);
  if constexpr (sizeof(Sample) == 1)
    return _mm256_sub_epi8(_mm256_avg_epu8(a, b), _mm256_and_si256(odd, _mm256_set1_epi8(1)));
  else
    return _mm256_sub_epi16(_mm256_avg_epu16(a, b), _mm256_and_si256(odd, _mm256_set1_epi16(1)));
}

// Lanes k < count set.
KERNEL inline __m256i firstLanes(long long count) {
  const int clamped = count <= 0 ? 0 : count >= 8 ? 8 : static_cast<int>(count);
  return _mm256_cmpgt_epi32(_mm256_set1_epi32(clamped), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
}

// Eight pixels from `at`, of which only the first `left` are read.
KERNEL inline __m256i loadPixels(const int* at, long long left, bool whole) {
  if (whole) return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
  return _mm256_maskload_epi32(at, firstLanes(left));
}

KERNEL inline __m256i pickByLane(__m256i low, __m256i high, __m256i offsets) {
  // Bit 3 of an offset chooses the high window; vpermd reads bits 0 to 2.
  return _mm256_castps_si256(_mm256_blendv_ps(
      _mm256_castsi256_ps(_mm256_permutevar8x32_epi32(low, offsets)),
      _mm256_castsi256_ps(_mm256_permutevar8x32_epi32(high, offsets)),
      _mm256_castsi256_ps(_mm256_slli_epi32(offsets, 28))));
}

// The eight scaled pixels of a group: `lanes` its lanes, `base` the pixel
// its windows start at, `left` the pixels of the row from there on; kWhole
// when its windows lie wholly in the row.
template <typename Sample, PixelLanePlan::Fetch kFetch, bool kAverages, bool kWhole>
KERNEL inline __m256i scaledGroup(const int* src, const int32_t* laneMap, long long base,
                                  long long left) {
  const __m256i lanes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(laneMap));
  if constexpr (kFetch == PixelLanePlan::Fetch::Gather) {
    (void)lanes;
    const uint32_t* l = reinterpret_cast<const uint32_t*>(laneMap);
    auto pixel = [&](int k) { return src[l[k] & 0x7FFFFFFFu]; };
    const __m256i pixels = _mm256_setr_epi32(pixel(0), pixel(1), pixel(2), pixel(3), pixel(4),
                                             pixel(5), pixel(6), pixel(7));
    if constexpr (!kAverages) return pixels;
    auto partner = [&](int k) { return src[(l[k] & 0x7FFFFFFFu) + (l[k] >> 31)]; };
    const __m256i partners = _mm256_setr_epi32(partner(0), partner(1), partner(2), partner(3),
                                               partner(4), partner(5), partner(6), partner(7));
    return floorMean<Sample>(pixels, partners);
  } else {
    const int* at = src + base;
    if constexpr (kFetch == PixelLanePlan::Fetch::Window) {
      const __m256i pixels = _mm256_permutevar8x32_epi32(loadPixels(at, left, kWhole), lanes);
      if constexpr (!kAverages) return pixels;
      const __m256i next = _mm256_permutevar8x32_epi32(loadPixels(at + 1, left - 1, kWhole), lanes);
      // Bit 31 marks the lanes that average.
      const __m256i partners = _mm256_castps_si256(_mm256_blendv_ps(
          _mm256_castsi256_ps(pixels), _mm256_castsi256_ps(next), _mm256_castsi256_ps(lanes)));
      return floorMean<Sample>(pixels, partners);
    } else if constexpr (kFetch == PixelLanePlan::Fetch::EverySecond) {
      (void)lanes;
      const __m256 low = _mm256_castsi256_ps(loadPixels(at, left, kWhole));
      const __m256 high = _mm256_castsi256_ps(loadPixels(at + 8, left - 8, kWhole));
      // The even pixels of each half, then the halves' quarters in order.
      return _mm256_permute4x64_epi64(_mm256_castps_si256(_mm256_shuffle_ps(low, high, 0x88)),
                                      0xD8);
    } else {
      const __m256i low = loadPixels(at, left, kWhole);
      const __m256i high = loadPixels(at + 8, left - 8, kWhole);
      const __m256i pixels = pickByLane(low, high, lanes);
      if constexpr (!kAverages) return pixels;
      // The partner's offset is one more where bit 31 is set.
      const __m256i partners =
          pickByLane(low, high, _mm256_sub_epi32(lanes, _mm256_srai_epi32(lanes, 31)));
      return floorMean<Sample>(pixels, partners);
    }
  }
}

KERNEL inline void storeGroup(int* at, bool whole, __m256i keep, __m256i pixels) {
  if (whole)
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(at), pixels);
  else
    _mm256_maskstore_epi32(at, keep, pixels);
}

enum class Outputs {
  Row,                // first = the scaled row
  Pair,               // second = the scaled row below, first = the mean of both
  BelowAverage,       // second = the scaled row below, first = its mean with first
  BelowAverageInto,   // second = the scaled row below, first = its mean with `upper`
};

// The groups from `begin` to `end`; kWhole: their windows in the row and
// their eight pixels in the body.
template <typename Sample, PixelLanePlan::Fetch kFetch, bool kAverages, Outputs kOutputs,
          bool kWhole>
KERNEL inline void lanesGroups(int* first, int* second, const int* upper, const int* src,
                               const int* srcBelow, const PixelLanePlan& map, int srcWidth,
                               int body, int begin, int end) {
  const int32_t* bases = map.bases.data();
  const int32_t* laneMap = map.lanes.data();
  for (int g = begin; g < end; ++g) {
    const std::ptrdiff_t at = static_cast<std::ptrdiff_t>(g) * 8;
    const long long base = bases[g];
    const long long left = srcWidth - base;
    const bool whole = kWhole || at + 8 <= body;
    const __m256i keep = kWhole ? _mm256_setzero_si256() : firstLanes(body - at);
    if constexpr (kOutputs == Outputs::Row) {
      storeGroup(first + at, whole, keep,
                 scaledGroup<Sample, kFetch, kAverages, kWhole>(src, laneMap + at, base, left));
    } else {
      const __m256i below =
          scaledGroup<Sample, kFetch, kAverages, kWhole>(srcBelow, laneMap + at, base, left);
      __m256i above;
      if constexpr (kOutputs == Outputs::Pair)
        above = scaledGroup<Sample, kFetch, kAverages, kWhole>(src, laneMap + at, base, left);
      else
        above = loadPixels((kOutputs == Outputs::BelowAverage ? first : upper) + at, body - at,
                           whole);
      storeGroup(second + at, whole, keep, below);
      storeGroup(first + at, whole, keep, floorMean<Sample>(above, below));
    }
  }
}

template <typename Sample, PixelLanePlan::Fetch kFetch, bool kAverages, Outputs kOutputs>
KERNEL void lanesBody(int* first, int* second, const int* upper, const int* src,
                      const int* srcBelow, const RowPlan& plan) {
  const PixelLanePlan& map = plan.pixelLanes;
  const int body = plan.steps.bodyLength;
  // Gathers read only the pixels taken, which are in the row.
  const int inRow = kFetch == PixelLanePlan::Fetch::Gather ? map.groups : map.fullLoadGroups;
  const int whole = std::min(inRow, body / 8);
  lanesGroups<Sample, kFetch, kAverages, kOutputs, true>(first, second, upper, src, srcBelow, map,
                                                         plan.srcWidth, body, 0, whole);
  lanesGroups<Sample, kFetch, kAverages, kOutputs, false>(first, second, upper, src, srcBelow, map,
                                                          plan.srcWidth, body, whole, map.groups);
}

template <typename Sample, PixelLanePlan::Fetch kFetch, Outputs kOutputs>
void lanesByAverages(int* first, int* second, const int* upper, const int* src,
                     const int* srcBelow, const RowPlan& plan) {
  if (plan.pixelLanes.averages)
    lanesBody<Sample, kFetch, true, kOutputs>(first, second, upper, src, srcBelow, plan);
  else
    lanesBody<Sample, kFetch, false, kOutputs>(first, second, upper, src, srcBelow, plan);
}

template <typename Sample, Outputs kOutputs>
void lanesByFetch(Sample* first, Sample* second, const Sample* upper, const Sample* src,
                  const Sample* srcBelow, const RowPlan& plan) {
  auto* a = reinterpret_cast<int*>(first);
  auto* b = reinterpret_cast<int*>(second);
  const auto* u = reinterpret_cast<const int*>(upper);
  const auto* s = reinterpret_cast<const int*>(src);
  const auto* sb = reinterpret_cast<const int*>(srcBelow);
  switch (plan.pixelLanes.fetch) {
    case PixelLanePlan::Fetch::Window:
      return lanesByAverages<Sample, PixelLanePlan::Fetch::Window, kOutputs>(a, b, u, s, sb, plan);
    case PixelLanePlan::Fetch::TwoWindows:
      return lanesByAverages<Sample, PixelLanePlan::Fetch::TwoWindows, kOutputs>(a, b, u, s, sb,
                                                                                plan);
    case PixelLanePlan::Fetch::EverySecond:
      return lanesBody<Sample, PixelLanePlan::Fetch::EverySecond, false, kOutputs>(a, b, u, s, sb,
                                                                                   plan);
    case PixelLanePlan::Fetch::Gather:
      return lanesByAverages<Sample, PixelLanePlan::Fetch::Gather, kOutputs>(a, b, u, s, sb, plan);
  }
}

constexpr int kChannelsOf(std::size_t sampleBytes) { return static_cast<int>(4 / sampleBytes); }

// The tails of a mean: the tail of the row below, then its mean with the
// row above's.
template <typename Sample>
void meanTail(Sample* out, Sample* lower, const Sample* upper, const Sample* srcBelow,
              const RowPlan& plan) {
  constexpr int kChannels = kChannelsOf(sizeof(Sample));
  fillTail<Sample, kChannels>(lower, srcBelow, plan);
  const std::ptrdiff_t body = static_cast<std::ptrdiff_t>(plan.steps.bodyLength) * kChannels;
  const std::ptrdiff_t tail = static_cast<std::ptrdiff_t>(plan.steps.tailLength) * kChannels;
  if (out == upper)
    averageRowsFast(out + body, lower + body, tail);
  else
    averageRowsIntoFast(out + body, upper + body, lower + body, tail);
}

}  // namespace

template <typename Sample>
void scaleRowLanesAvx2(Sample* dst, const Sample* src, const RowPlan& plan) {
  lanesByFetch<Sample, Outputs::Row>(dst, nullptr, nullptr, src, nullptr, plan);
  fillTail<Sample, kChannelsOf(sizeof(Sample))>(dst, src, plan);
}

template <typename Sample>
void scaleRowPairLanesAvx2(Sample* scan, Sample* ahead, const Sample* src, const Sample* srcBelow,
                           const RowPlan& plan) {
  lanesByFetch<Sample, Outputs::Pair>(scan, ahead, nullptr, src, srcBelow, plan);
  fillTail<Sample, kChannelsOf(sizeof(Sample))>(scan, src, plan);
  meanTail(scan, ahead, scan, srcBelow, plan);
}

template <typename Sample>
void scaleBelowAndAverageLanesAvx2(Sample* scan, Sample* ahead, const Sample* srcBelow,
                                   const RowPlan& plan) {
  lanesByFetch<Sample, Outputs::BelowAverage>(scan, ahead, nullptr, nullptr, srcBelow, plan);
  meanTail(scan, ahead, scan, srcBelow, plan);
}

template <typename Sample>
void scaleBelowAndAverageIntoLanesAvx2(Sample* out, Sample* lower, const Sample* upper,
                                       const Sample* srcBelow, const RowPlan& plan) {
  lanesByFetch<Sample, Outputs::BelowAverageInto>(out, lower, upper, nullptr, srcBelow, plan);
  meanTail(out, lower, upper, srcBelow, plan);
}

#else

// Never routed to without AVX2.
template <typename Sample>
void scaleRowLanesAvx2(Sample*, const Sample*, const RowPlan&) {}
template <typename Sample>
void scaleRowPairLanesAvx2(Sample*, Sample*, const Sample*, const Sample*, const RowPlan&) {}
template <typename Sample>
void scaleBelowAndAverageLanesAvx2(Sample*, Sample*, const Sample*, const RowPlan&) {}
template <typename Sample>
void scaleBelowAndAverageIntoLanesAvx2(Sample*, Sample*, const Sample*, const Sample*,
                                       const RowPlan&) {}

#endif

#define INSTANTIATE_LANES(Sample)                                                              \
  template void scaleRowLanesAvx2(Sample*, const Sample*, const RowPlan&);                     \
  template void scaleRowPairLanesAvx2(Sample*, Sample*, const Sample*, const Sample*,          \
                                      const RowPlan&);                                         \
  template void scaleBelowAndAverageLanesAvx2(Sample*, Sample*, const Sample*, const RowPlan&); \
  template void scaleBelowAndAverageIntoLanesAvx2(Sample*, Sample*, const Sample*,             \
                                                  const Sample*, const RowPlan&);
INSTANTIATE_LANES(uint8_t)
INSTANTIATE_LANES(uint16_t)
