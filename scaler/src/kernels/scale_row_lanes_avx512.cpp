// The Lanes route of 4-byte pixels (8-bit RGBA and BGRA, 16-bit pairs) at
// the AVX-512 level: the AVX2 route's column map (scale_row_lanes_avx2.cpp)
// in groups of 16 pixels, one 32-bit lane each, so that a group is one
// 512-bit register and a window 16 source pixels, 64 bytes.
//
// Enlargements (Window) by more than about 1.07: one vpermd of the 16
// pixels from the group's base picks the group's pixels, and a vpermd merged
// under the averaging lanes' mask their partners, from the same 16 pixels.
// Halvings (EverySecond): one vpermt2d of the even pixels of 32. Shrinks to
// about 2.9 and 3.9 times (ThreeWindows, FourWindows): two permutes, the
// third and fourth windows' merged in by bit 5 of the offset. Exact
// doublings: 16 pixels and their means with the next, interleaved by two
// vpermt2d into 32 (the last groups as a window's, partners from the 16
// pixels one on). The mildest enlargements and the large shrinks are
// planned in groups of 8 for the AVX2 kernels (see planPixelLanes), and
// shrinks by less than x2 take the byte maps (see pixelRouteFor).
//
// In streamed planes, the means of a row and the row below also go out to
// their destination row by streaming stores from the same pass, so that the
// work overlaps the writing rather than preceding a copy.
//
// The groups at the row's end take the same permutes over windows loaded
// under a mask that stops at the row's end, and store under a mask that
// stops at the body's end, so nothing past either is read or written. Each
// kernel makes one pass over the groups, with every output of a group
// written while it is in registers, as at the AVX2 level.
#include <algorithm>
#include <cstring>

#include "avx512_common.h"
#include "cursor_walk.h"
#include "row_kernels.h"


namespace {

using avx512::floorAverage;
using Fetch = PixelLanePlan::Fetch;

constexpr int kGroup = 16;

inline __mmask16 firstLanes(long long count) {
  return count >= kGroup ? __mmask16{0xFFFF}
         : count <= 0    ? __mmask16{0}
                         : static_cast<__mmask16>((1u << count) - 1);
}

// The 16 pixels from `pixel` of a row of `width` pixels: those past its end
// read as 0 unless kWhole says that there are none.
template <bool kWhole>
AVX512 inline __m512i window(const uint8_t* src, long long pixel, long long width) {
  if constexpr (kWhole)
    return _mm512_loadu_si512(src + pixel * 4);
  else
    return _mm512_maskz_loadu_epi32(firstLanes(width - pixel), src + pixel * 4);
}

AVX512 inline __m512i laneMapOf(const int32_t* laneMap) { return _mm512_loadu_si512(laneMap); }

// The lanes that average: bit 31 of the map.
AVX512 inline __mmask16 averagingLanes(__m512i lanes) {
  return _mm512_cmplt_epi32_mask(lanes, _mm512_setzero_si512());
}

// Each lane's partner offset: one more where it averages.
AVX512 inline __m512i partnerOffsets(__m512i lanes) {
  return _mm512_sub_epi32(lanes, _mm512_srai_epi32(lanes, 31));
}

// Offsets up to 47 or 63 into three or four windows: vpermt2d reads bits 0
// to 4, bit 5 chooses the third and fourth windows.
template <int kWindows>
AVX512 inline __m512i pickByLane(const __m512i* windows, __m512i offsets) {
  const __m512i low = _mm512_permutex2var_epi32(windows[0], offsets, windows[1]);
  const __mmask16 high = _mm512_test_epi32_mask(offsets, _mm512_set1_epi32(32));
  if constexpr (kWindows == 3)
    return _mm512_mask_permutexvar_epi32(low, high, offsets, windows[2]);
  else
    return _mm512_mask_blend_epi32(high, low,
                                   _mm512_permutex2var_epi32(windows[2], offsets, windows[3]));
}

// The 16 scaled pixels of group g (base its first window's pixel) of a row
// of `width` pixels; kWhole when its windows lie wholly in the row.
template <typename Sample, Fetch kFetch, bool kAverages, bool kWhole, bool kPartnersInWindow>
AVX512 inline __m512i scaledGroup(const uint8_t* src, const int32_t* laneMap, long long base,
                                  long long width) {
  if constexpr (kFetch == Fetch::EverySecond) {
    const __m512i evens =
        _mm512_setr_epi32(0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30);
    return _mm512_permutex2var_epi32(window<kWhole>(src, base, width), evens,
                                     window<kWhole>(src, base + kGroup, width));
  } else if constexpr (kFetch == Fetch::Window || kFetch == Fetch::Doubling) {
    const __m512i lanes = laneMapOf(laneMap);
    const __m512i here = window<kWhole>(src, base, width);
    const __m512i pixels = _mm512_permutexvar_epi32(lanes, here);
    if constexpr (!kAverages) return pixels;
    // Where every partner is in the window too, one load less.
    const __m512i partners =
        kPartnersInWindow ? _mm512_mask_permutexvar_epi32(pixels, averagingLanes(lanes),
                                                          partnerOffsets(lanes), here)
                          : _mm512_mask_permutexvar_epi32(pixels, averagingLanes(lanes), lanes,
                                                          window<kWhole>(src, base + 1, width));
    return floorAverage<Sample>(pixels, partners);
  } else {
    constexpr int kWindows = kFetch == Fetch::ThreeWindows ? 3 : 4;
    const __m512i lanes = laneMapOf(laneMap);
    __m512i windows[kWindows];
    for (int w = 0; w < kWindows; ++w) windows[w] = window<kWhole>(src, base + kGroup * w, width);
    const __m512i pixels = pickByLane<kWindows>(windows, lanes);
    if constexpr (!kAverages) return pixels;
    return floorAverage<Sample>(pixels, pickByLane<kWindows>(windows, partnerOffsets(lanes)));
  }
}

enum class Outputs {
  Row,                   // first = the scaled row
  Pair,                  // second = the scaled row below, first = the mean of both
  BelowAverage,          // second = the scaled row below, first = its mean with first
  BelowAverageInto,      // second = the scaled row below, first = its mean with `upper`
  BelowAverageStreamed,  // as BelowAverage, the whole groups' means also to `streamed`
                         // by streaming stores, and the row below too where it is given
};

// The destination rows that streaming stores write, 64-byte aligned: the
// means, and the scaled row below or none.
struct Streamed {
  uint8_t* means;
  uint8_t* below;
};

template <bool kWhole>
AVX512 inline __m512i loadGroup(const uint8_t* at, int count) {
  if constexpr (kWhole) return _mm512_loadu_si512(at);
  return _mm512_maskz_loadu_epi32(firstLanes(count), at);
}
template <bool kWhole>
AVX512 inline void storeGroup(uint8_t* at, int count, __m512i pixels) {
  if constexpr (kWhole)
    _mm512_storeu_si512(at, pixels);
  else
    _mm512_mask_storeu_epi32(at, firstLanes(count), pixels);
}

// A group's outputs at `byte` (of `count` pixels): `scaled` the scaled row
// (Row, Pair), `below` the scaled row below (all but Row).
template <typename Sample, Outputs kOutputs, bool kWhole>
AVX512 inline void writeGroup(uint8_t* first, uint8_t* second, const uint8_t* upper,
                              Streamed streamed, std::ptrdiff_t byte, int count, __m512i scaled,
                              __m512i below) {
  if constexpr (kOutputs == Outputs::Row) {
    storeGroup<kWhole>(first + byte, count, scaled);
  } else {
    __m512i above = scaled;
    if constexpr (kOutputs != Outputs::Pair)
      above =
          loadGroup<kWhole>((kOutputs == Outputs::BelowAverageInto ? upper : first) + byte, count);
    storeGroup<kWhole>(second + byte, count, below);
    const __m512i mean = floorAverage<Sample>(above, below);
    storeGroup<kWhole>(first + byte, count, mean);
    if constexpr (kOutputs == Outputs::BelowAverageStreamed && kWhole) {
      _mm512_stream_si512(reinterpret_cast<__m512i*>(streamed.means + byte), mean);
      if (streamed.below != nullptr)
        _mm512_stream_si512(reinterpret_cast<__m512i*>(streamed.below + byte), below);
    }
  }
}

// The groups from `begin` to `end`; kWhole: their windows in the row and
// their 16 pixels in the body.
template <typename Sample, Fetch kFetch, bool kAverages, Outputs kOutputs, bool kWhole,
          bool kPartnersInWindow>
AVX512 inline void lanesGroups(uint8_t* first, uint8_t* second, const uint8_t* upper,
                               Streamed streamed, const uint8_t* src, const uint8_t* srcBelow,
                               const RowPlan& plan, int begin, int end) {
  // Held apart from the plan, which the stores might alias.
  const int32_t* const bases = columnsOf<PixelLanePlan>(plan).bases.data();
  const int32_t* const laneMaps = columnsOf<PixelLanePlan>(plan).lanes.data();
  const int body = plan.steps.bodyLength;
  const long long width = plan.srcWidth;
  for (int g = begin; g < end; ++g) {
    const std::ptrdiff_t at = static_cast<std::ptrdiff_t>(g) * kGroup;
    const long long base = bases[g];
    const int count = static_cast<int>(std::min<std::ptrdiff_t>(kGroup, body - at));
    const int32_t* laneMap = laneMaps + at;
#define SCALED(row) \
  scaledGroup<Sample, kFetch, kAverages, kWhole, kPartnersInWindow>(row, laneMap, base, width)
    __m512i scaled = _mm512_setzero_si512(), below = _mm512_setzero_si512();
    if constexpr (kOutputs == Outputs::Row || kOutputs == Outputs::Pair) scaled = SCALED(src);
    if constexpr (kOutputs != Outputs::Row) below = SCALED(srcBelow);
#undef SCALED
    writeGroup<Sample, kOutputs, kWhole>(first, second, upper, streamed, at * 4, count, scaled,
                                         below);
  }
}

// Groups g and g + 1 of an exact doubling from the 16 pixels at `at`: the
// pixels and their means with the next, interleaved.
template <typename Sample>
AVX512 inline void doubledGroups(const uint8_t* at, __m512i& low, __m512i& high) {
  const __m512i pixels = _mm512_loadu_si512(at);
  const __m512i means = floorAverage<Sample>(pixels, _mm512_loadu_si512(at + 4));
  low = _mm512_permutex2var_epi32(
      pixels, _mm512_setr_epi32(0, 16, 1, 17, 2, 18, 3, 19, 4, 20, 5, 21, 6, 22, 7, 23), means);
  high = _mm512_permutex2var_epi32(
      pixels, _mm512_setr_epi32(8, 24, 9, 25, 10, 26, 11, 27, 12, 28, 13, 29, 14, 30, 15, 31),
      means);
}

// The whole groups of an exact doubling two at a time (group g's base is
// pixel 8 g); returns the groups done.
template <typename Sample, Outputs kOutputs>
AVX512 inline int doubledBody(uint8_t* first, uint8_t* second, const uint8_t* upper,
                              Streamed streamed, const uint8_t* src, const uint8_t* srcBelow,
                              int whole) {
  int g = 0;
  for (; g + 2 <= whole; g += 2) {
    const std::ptrdiff_t from = static_cast<std::ptrdiff_t>(g) * (kGroup / 2) * 4;
    __m512i scaled[2] = {_mm512_setzero_si512(), _mm512_setzero_si512()};
    __m512i below[2] = {_mm512_setzero_si512(), _mm512_setzero_si512()};
    if constexpr (kOutputs == Outputs::Row || kOutputs == Outputs::Pair)
      doubledGroups<Sample>(src + from, scaled[0], scaled[1]);
    if constexpr (kOutputs != Outputs::Row)
      doubledGroups<Sample>(srcBelow + from, below[0], below[1]);
    const std::ptrdiff_t byte = static_cast<std::ptrdiff_t>(g) * kGroup * 4;
    writeGroup<Sample, kOutputs, true>(first, second, upper, streamed, byte, kGroup, scaled[0],
                                       below[0]);
    writeGroup<Sample, kOutputs, true>(first, second, upper, streamed, byte + 64, kGroup, scaled[1],
                                       below[1]);
  }
  return g;
}

// Every body group: those whose windows and pixels are whole, then the rest.
template <typename Sample, Fetch kFetch, bool kAverages, Outputs kOutputs,
          bool kPartnersInWindow = false>
AVX512 void lanesBody(uint8_t* first, uint8_t* second, const uint8_t* upper, Streamed streamed,
                      const uint8_t* src, const uint8_t* srcBelow, const RowPlan& plan) {
  const PixelLanePlan& map = columnsOf<PixelLanePlan>(plan);
  int whole = std::min(map.fullLoadGroups, plan.steps.bodyLength / kGroup);
  if constexpr (kFetch == Fetch::Doubling) {
    // The last groups, past the pairs, as any window's.
    whole = doubledBody<Sample, kOutputs>(first, second, upper, streamed, src, srcBelow, whole);
  } else {
    lanesGroups<Sample, kFetch, kAverages, kOutputs, true, kPartnersInWindow>(
        first, second, upper, streamed, src, srcBelow, plan, 0, whole);
  }
  lanesGroups<Sample, kFetch, kAverages, kOutputs, false, kPartnersInWindow>(
      first, second, upper, streamed, src, srcBelow, plan, whole, map.groups);
}

template <typename Sample, Fetch kFetch, Outputs kOutputs>
void lanesByAverages(uint8_t* first, uint8_t* second, const uint8_t* upper, Streamed streamed,
                     const uint8_t* src, const uint8_t* srcBelow, const RowPlan& plan) {
  if (!columnsOf<PixelLanePlan>(plan).averages)
    lanesBody<Sample, kFetch, false, kOutputs>(first, second, upper, streamed, src, srcBelow, plan);
  else if (kFetch == Fetch::Window && columnsOf<PixelLanePlan>(plan).partnersInWindow)
    lanesBody<Sample, kFetch, true, kOutputs, true>(first, second, upper, streamed, src, srcBelow,
                                                    plan);
  else
    lanesBody<Sample, kFetch, true, kOutputs>(first, second, upper, streamed, src, srcBelow, plan);
}

template <typename Sample, Outputs kOutputs>
void lanesByFetch(Sample* first, Sample* second, const Sample* upper, const Sample* src,
                  const Sample* srcBelow, const RowPlan& plan, Sample* streamedMeans = nullptr,
                  Sample* streamedBelow = nullptr) {
  auto* a = reinterpret_cast<uint8_t*>(first);
  auto* b = reinterpret_cast<uint8_t*>(second);
  const auto* u = reinterpret_cast<const uint8_t*>(upper);
  const Streamed st{reinterpret_cast<uint8_t*>(streamedMeans),
                    reinterpret_cast<uint8_t*>(streamedBelow)};
  const auto* s = reinterpret_cast<const uint8_t*>(src);
  const auto* sb = reinterpret_cast<const uint8_t*>(srcBelow);
  switch (columnsOf<PixelLanePlan>(plan).fetch) {
    case Fetch::Window:
      return lanesByAverages<Sample, Fetch::Window, kOutputs>(a, b, u, st, s, sb, plan);
    case Fetch::ThreeWindows:
      return lanesByAverages<Sample, Fetch::ThreeWindows, kOutputs>(a, b, u, st, s, sb, plan);
    case Fetch::FourWindows:
      return lanesByAverages<Sample, Fetch::FourWindows, kOutputs>(a, b, u, st, s, sb, plan);
    case Fetch::EverySecond:
      return lanesBody<Sample, Fetch::EverySecond, false, kOutputs>(a, b, u, st, s, sb, plan);
    case Fetch::Doubling:
      return lanesBody<Sample, Fetch::Doubling, true, kOutputs>(a, b, u, st, s, sb, plan);
    case Fetch::TwoWindows:  // planned in groups of 8
    case Fetch::Gather:
    case Fetch::Words:  // 2-byte pixels only
      break;
  }
}

}  // namespace

template <typename Sample, int kChannels>
void scaleRowLanesAvx512(Sample* dst, const Sample* src, const RowPlan& plan) {
  lanesByFetch<Sample, Outputs::Row>(dst, nullptr, nullptr, src, nullptr, plan);
  fillTail<Sample, kChannels>(dst, src, plan);
}

template <typename Sample, int kChannels>
void scaleRowPairLanesAvx512(Sample* scan, Sample* ahead, const Sample* src, const Sample* srcBelow,
                             const RowPlan& plan) {
  lanesByFetch<Sample, Outputs::Pair>(scan, ahead, nullptr, src, srcBelow, plan);
  fillTail<Sample, kChannels>(scan, src, plan);
  meanTail<Sample, kChannels>(scan, ahead, scan, srcBelow, plan);
}

template <typename Sample, int kChannels>
void scaleBelowAndAverageLanesAvx512(Sample* scan, Sample* ahead, const Sample* srcBelow,
                                     const RowPlan& plan) {
  lanesByFetch<Sample, Outputs::BelowAverage>(scan, ahead, nullptr, nullptr, srcBelow, plan);
  meanTail<Sample, kChannels>(scan, ahead, scan, srcBelow, plan);
}

template <typename Sample, int kChannels>
int scaleBelowAndAverageStreamedLanesAvx512(Sample* scan, Sample* ahead, const Sample* srcBelow,
                                            Sample* out, Sample* outBelow, const RowPlan& plan) {
  const auto aligned = [](const Sample* at) {
    return reinterpret_cast<std::uintptr_t>(at) % 64 == 0;
  };
  if (!aligned(out)) return 0;
  if (outBelow != nullptr && !aligned(outBelow)) outBelow = nullptr;
  lanesByFetch<Sample, Outputs::BelowAverageStreamed>(scan, ahead, nullptr, nullptr, srcBelow,
                                                      plan, out, outBelow);
  meanTail<Sample, kChannels>(scan, ahead, scan, srcBelow, plan);
  // What the streaming stores left: the body's last groups and the tail.
  const PixelLanePlan& map = columnsOf<PixelLanePlan>(plan);
  int whole = std::min(map.fullLoadGroups, plan.steps.bodyLength / kGroup);
  if (map.fetch == Fetch::Doubling) whole -= whole % 2;
  const std::ptrdiff_t from = static_cast<std::ptrdiff_t>(whole) * kGroup * kChannels;
  const std::size_t rest =
      (static_cast<std::size_t>(plan.dstWidth) * kChannels - static_cast<std::size_t>(from)) *
      sizeof(Sample);
  std::memcpy(out + from, scan + from, rest);
  if (outBelow == nullptr) return 1;
  std::memcpy(outBelow + from, ahead + from, rest);
  return 2;
}

template <typename Sample, int kChannels>
void scaleBelowAndAverageIntoLanesAvx512(Sample* out, Sample* lower, const Sample* upper,
                                         const Sample* srcBelow, const RowPlan& plan) {
  lanesByFetch<Sample, Outputs::BelowAverageInto>(out, lower, upper, nullptr, srcBelow, plan);
  meanTail<Sample, kChannels>(out, lower, upper, srcBelow, plan);
}


#define INSTANTIATE_LANES(Sample, kChannels)                                                       \
  template void scaleRowLanesAvx512<Sample, kChannels>(Sample*, const Sample*, const RowPlan&);    \
  template void scaleRowPairLanesAvx512<Sample, kChannels>(Sample*, Sample*, const Sample*,        \
                                                           const Sample*, const RowPlan&);         \
  template void scaleBelowAndAverageLanesAvx512<Sample, kChannels>(Sample*, Sample*,               \
                                                                   const Sample*, const RowPlan&); \
  template void scaleBelowAndAverageIntoLanesAvx512<Sample, kChannels>(                            \
      Sample*, Sample*, const Sample*, const Sample*, const RowPlan&);                             \
  template int scaleBelowAndAverageStreamedLanesAvx512<Sample, kChannels>(                         \
      Sample*, Sample*, const Sample*, Sample*, Sample*, const RowPlan&);
INSTANTIATE_LANES(uint8_t, 4)
INSTANTIATE_LANES(uint16_t, 2)
