// The Lanes route of pixels of 2 to 4 bytes (8-bit RGBA, BGRA, RGB and UV
// pairs, 16-bit samples and pairs) for x86 CPUs with AVX2: a pixel is one
// 32-bit lane (a smaller pixel its low bytes, zero-extended), and eight
// destination pixels come from the row plan's column map in one register.
//
// Enlargements (Window): the eight pixels of a group lie within 8 pixels of
// its first one, so one vpermd of the 8 pixels from the group's base picks
// them, and the same offsets into the 8 pixels one on pick their partners.
// Shrinks to about 1.9 times (TwoWindows): 16 pixels from the base, two
// vpermd and a blend by the offset's bit 3; the halving without means
// (EverySecond) by a shufps of the even pixels. Larger shrinks (Gather): the
// pixels taken and their partners, each loaded alone, so only those pixels
// are read (on AMD's Zen 3 that took half the time of vpgatherdd). The
// groups at the row's end load their pixels alone too, so nothing past the
// row is read.
//
// Each kernel makes one pass over the groups, with every output of a group
// written while it is in registers: a row and the row below, their mean,
// or the row below and its mean with a row already scaled. The last
// group's stores stop at the body's end; the tail is written after.
#include <algorithm>
#include <cstring>

#include "cursor_walk.h"
#include "row_kernels.h"

#if defined(__x86_64__) || defined(__i386__)

#include <immintrin.h>

#define KERNEL __attribute__((target("avx2")))

namespace {

// The floor mean of samples: avg rounds up, so the odd sums' half is taken
// back. Zero-extended halves stay 0.
template <typename Sample>
KERNEL inline __m256i floorMean(__m256i a, __m256i b) {
  const __m256i odd = _mm256_xor_si256(a, b);
  if constexpr (sizeof(Sample) == 1)
    return _mm256_sub_epi8(_mm256_avg_epu8(a, b), _mm256_and_si256(odd, _mm256_set1_epi8(1)));
  else
    return _mm256_sub_epi16(_mm256_avg_epu16(a, b), _mm256_and_si256(odd, _mm256_set1_epi16(1)));
}

template <typename Sample>
KERNEL inline __m128i floorMean(__m128i a, __m128i b) {
  const __m128i odd = _mm_xor_si128(a, b);
  if constexpr (sizeof(Sample) == 1)
    return _mm_sub_epi8(_mm_avg_epu8(a, b), _mm_and_si128(odd, _mm_set1_epi8(1)));
  else
    return _mm_sub_epi16(_mm_avg_epu16(a, b), _mm_and_si128(odd, _mm_set1_epi16(1)));
}

// Pixels of kBytes bytes (2 or 4): eight of them as 32-bit lanes, and in
// the form they are stored in (a 32- or 16-byte register).
template <int kBytes>
struct PixelLanes;

template <>
struct PixelLanes<4> {
  using Stored = __m256i;
  KERNEL static __m256i window(const uint8_t* src, long long pixel) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + pixel * 4));
  }
  __attribute__((always_inline)) static uint32_t one(const uint8_t* src, long long pixel) {
    uint32_t value;
    std::memcpy(&value, src + pixel * 4, 4);
    return value;
  }
  KERNEL static __m256i stored(__m256i lanes) { return lanes; }
  KERNEL static __m256i load(const uint8_t* at) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
  }
  KERNEL static void store(uint8_t* at, __m256i pixels) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(at), pixels);
  }
};

template <>
struct PixelLanes<2> {
  using Stored = __m128i;
  KERNEL static __m256i window(const uint8_t* src, long long pixel) {
    return _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src + pixel * 2)));
  }
  __attribute__((always_inline)) static uint32_t one(const uint8_t* src, long long pixel) {
    uint16_t value;
    std::memcpy(&value, src + pixel * 2, 2);
    return value;
  }
  KERNEL static __m128i stored(__m256i lanes) {
    // The low halves, in order: packed within each 128-bit half, then joined.
    return _mm256_castsi256_si128(_mm256_permute4x64_epi64(_mm256_packus_epi32(lanes, lanes), 0x08));
  }
  KERNEL static __m128i load(const uint8_t* at) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
  }
  KERNEL static void store(uint8_t* at, __m128i pixels) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(at), pixels);
  }
};

template <>
struct PixelLanes<3> {
  // Stored: 24 bytes at the bottom of a 32-byte register, and 8 more that
  // the next group overwrites.
  using Stored = __m256i;
  KERNEL static __m256i window(const uint8_t* src, long long pixel) {
    // Pixels 0 to 3 into the low half, 4 to 7 into the high, then each
    // pixel's three bytes into its lane.
    const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + pixel * 3));
    const __m256i halves =
        _mm256_permutevar8x32_epi32(bytes, _mm256_setr_epi32(0, 1, 2, 3, 3, 4, 5, 6));
    return _mm256_shuffle_epi8(
        halves, _mm256_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1, 0, 1, 2, -1,
                                 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1));
  }
  __attribute__((always_inline)) static uint32_t one(const uint8_t* src, long long pixel) {
    // Two loads joined in registers: a 3-byte copy into a 4-byte variable
    // would stall on store forwarding.
    const uint8_t* at = src + pixel * 3;
    uint16_t low;
    std::memcpy(&low, at, 2);
    return low | static_cast<uint32_t>(at[2]) << 16;
  }
  KERNEL static __m256i stored(__m256i lanes) {
    const __m256i packed = _mm256_shuffle_epi8(
        lanes, _mm256_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1, 0, 1, 2, 4,
                                5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1));
    return _mm256_permutevar8x32_epi32(packed, _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 7, 7));
  }
  KERNEL static __m256i load(const uint8_t* at) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
  }
  KERNEL static void store(uint8_t* at, __m256i pixels) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(at), pixels);
  }
};

// Bytes that a stored group writes or reads past its pixels.
template <int kBytes>
constexpr int kSlackBytes = kBytes == 3 ? 8 : 0;

// The first `count` pixels of a group (fewer than 8) from and to memory.
template <int kBytes>
KERNEL inline typename PixelLanes<kBytes>::Stored loadFirst(const uint8_t* at, int count) {
  alignas(32) uint8_t group[8 * kBytes + kSlackBytes<kBytes>] = {};
  std::memcpy(group, at, static_cast<std::size_t>(count) * kBytes);
  return PixelLanes<kBytes>::load(group);
}
template <int kBytes>
KERNEL inline void storeFirst(uint8_t* at, int count, typename PixelLanes<kBytes>::Stored pixels) {
  alignas(32) uint8_t group[8 * kBytes + kSlackBytes<kBytes>];
  PixelLanes<kBytes>::store(group, pixels);
  std::memcpy(at, group, static_cast<std::size_t>(count) * kBytes);
}

template <int kBytes, bool kWhole>
KERNEL inline void storeGroup(uint8_t* at, int count, typename PixelLanes<kBytes>::Stored pixels) {
  if (kWhole || (count == 8 && kSlackBytes<kBytes> == 0))
    PixelLanes<kBytes>::store(at, pixels);
  else
    storeFirst<kBytes>(at, count, pixels);
}

KERNEL inline __m256i pickByLane(__m256i low, __m256i high, __m256i offsets) {
  // Bit 3 of an offset chooses the high window; vpermd reads bits 0 to 2.
  return _mm256_castps_si256(_mm256_blendv_ps(
      _mm256_castsi256_ps(_mm256_permutevar8x32_epi32(low, offsets)),
      _mm256_castsi256_ps(_mm256_permutevar8x32_epi32(high, offsets)),
      _mm256_castsi256_ps(_mm256_slli_epi32(offsets, 28))));
}

// The pixels of a group loaded one by one: lane k's pixel is base + its
// offset (its index for gathers, whose base is 0), its partner the next
// pixel where it averages.
template <typename Sample, int kBytes, bool kAverages>
KERNEL inline __m256i groupByLoads(const uint8_t* src, const int32_t* laneMap, long long base) {
  const uint32_t* lanes = reinterpret_cast<const uint32_t*>(laneMap);
  // Built in registers: eight stores and a wide load from the stack would
  // stall on store forwarding.
  int p[8], q[8];
  for (int k = 0; k < 8; ++k) {
    const long long at = base + (lanes[k] & 0x7FFFFFFFu);
    p[k] = static_cast<int>(PixelLanes<kBytes>::one(src, at));
    if constexpr (kAverages)
      q[k] = static_cast<int>(PixelLanes<kBytes>::one(src, at + (lanes[k] >> 31)));
  }
  const __m256i taken = _mm256_setr_epi32(p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7]);
  if constexpr (!kAverages) return taken;
  return floorMean<Sample>(taken, _mm256_setr_epi32(q[0], q[1], q[2], q[3], q[4], q[5], q[6], q[7]));
}

// The eight scaled pixels of a group, as lanes: `laneMap` its lanes, `base`
// the pixel its windows start at; kWhole when its windows lie wholly in the
// row.
template <typename Sample, int kBytes, PixelLanePlan::Fetch kFetch, bool kAverages, bool kWhole>
KERNEL inline __m256i scaledGroup(const uint8_t* src, const int32_t* laneMap, long long base) {
  using Pixels = PixelLanes<kBytes>;
  if constexpr (kFetch == PixelLanePlan::Fetch::Gather) {
    return groupByLoads<Sample, kBytes, kAverages>(src, laneMap, 0);
  } else if constexpr (!kWhole) {
    return groupByLoads<Sample, kBytes, kAverages>(src, laneMap, base);
  } else if constexpr (kFetch == PixelLanePlan::Fetch::EverySecond) {
    const __m256 low = _mm256_castsi256_ps(Pixels::window(src, base));
    const __m256 high = _mm256_castsi256_ps(Pixels::window(src, base + 8));
    // The even pixels of each half, then the halves' quarters in order.
    return _mm256_permute4x64_epi64(_mm256_castps_si256(_mm256_shuffle_ps(low, high, 0x88)), 0xD8);
  } else {
    const __m256i lanes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(laneMap));
    if constexpr (kFetch == PixelLanePlan::Fetch::Window) {
      const __m256i pixels = _mm256_permutevar8x32_epi32(Pixels::window(src, base), lanes);
      if constexpr (!kAverages) return pixels;
      const __m256i next = _mm256_permutevar8x32_epi32(Pixels::window(src, base + 1), lanes);
      // Bit 31 marks the lanes that average.
      const __m256i partners = _mm256_castps_si256(_mm256_blendv_ps(
          _mm256_castsi256_ps(pixels), _mm256_castsi256_ps(next), _mm256_castsi256_ps(lanes)));
      return floorMean<Sample>(pixels, partners);
    } else {
      const __m256i low = Pixels::window(src, base);
      const __m256i high = Pixels::window(src, base + 8);
      const __m256i pixels = pickByLane(low, high, lanes);
      if constexpr (!kAverages) return pixels;
      // The partner's offset is one more where bit 31 is set.
      const __m256i partners =
          pickByLane(low, high, _mm256_sub_epi32(lanes, _mm256_srai_epi32(lanes, 31)));
      return floorMean<Sample>(pixels, partners);
    }
  }
}

enum class Outputs {
  Row,                // first = the scaled row
  Pair,               // second = the scaled row below, first = the mean of both
  BelowAverage,       // second = the scaled row below, first = its mean with first
  BelowAverageInto,   // second = the scaled row below, first = its mean with `upper`
};

// The groups from `begin` to `end`; kWhole: their windows in the row and
// their eight pixels in the body.
template <typename Sample, int kBytes, PixelLanePlan::Fetch kFetch, bool kAverages,
          Outputs kOutputs, bool kWhole>
KERNEL inline void lanesGroups(uint8_t* first, uint8_t* second, const uint8_t* upper,
                               const uint8_t* src, const uint8_t* srcBelow,
                               const PixelLanePlan& map, int body, int begin, int end) {
  using Pixels = PixelLanes<kBytes>;
  using Stored = typename Pixels::Stored;
  const int32_t* bases = map.bases.data();
  const int32_t* laneMap = map.lanes.data();
  for (int g = begin; g < end; ++g) {
    const std::ptrdiff_t at = static_cast<std::ptrdiff_t>(g) * 8;
    const std::ptrdiff_t byte = at * kBytes;
    const long long base = bases[g];
    const int count = static_cast<int>(std::min<std::ptrdiff_t>(8, body - at));
#define SCALED(row) \
  Pixels::stored(scaledGroup<Sample, kBytes, kFetch, kAverages, kWhole>(row, laneMap + at, base))
    if constexpr (kOutputs == Outputs::Row) {
      storeGroup<kBytes, kWhole>(first + byte, count, SCALED(src));
    } else {
      const Stored below = SCALED(srcBelow);
      Stored above;
      if constexpr (kOutputs == Outputs::Pair) {
        above = SCALED(src);
      } else {
        const uint8_t* row = (kOutputs == Outputs::BelowAverage ? first : upper) + byte;
        above = kWhole || (count == 8 && kSlackBytes<kBytes> == 0) ? Pixels::load(row)
                                                                   : loadFirst<kBytes>(row, count);
      }
      storeGroup<kBytes, kWhole>(second + byte, count, below);
      storeGroup<kBytes, kWhole>(first + byte, count, floorMean<Sample>(above, below));
    }
#undef SCALED
  }
}

// Every body group: those whose windows and pixels are whole, then the rest.
template <typename Sample, int kBytes, PixelLanePlan::Fetch kFetch, bool kAverages,
          Outputs kOutputs>
KERNEL void lanesBody(uint8_t* first, uint8_t* second, const uint8_t* upper, const uint8_t* src,
                      const uint8_t* srcBelow, const RowPlan& plan) {
  const PixelLanePlan& map = plan.pixelLanes;
  const int body = plan.steps.bodyLength;
  // Gathers read only the pixels taken, which are in the row.
  const int inRow = kFetch == PixelLanePlan::Fetch::Gather ? map.groups : map.fullLoadGroups;
  int whole = std::min(inRow, body / 8);
  if constexpr (kSlackBytes<kBytes> > 0) {
    // Whole groups store and load past their pixels, within the row.
    const long long rowBytes = static_cast<long long>(plan.dstWidth) * kBytes;
    const long long roomy = rowBytes < 8 * kBytes + kSlackBytes<kBytes>
                                ? 0
                                : (rowBytes - kSlackBytes<kBytes>) / (8 * kBytes);
    whole = static_cast<int>(std::min<long long>(whole, roomy));
  }
  lanesGroups<Sample, kBytes, kFetch, kAverages, kOutputs, true>(first, second, upper, src,
                                                                 srcBelow, map, body, 0, whole);
  lanesGroups<Sample, kBytes, kFetch, kAverages, kOutputs, false>(
      first, second, upper, src, srcBelow, map, body, whole, map.groups);
}

template <typename Sample, int kBytes, PixelLanePlan::Fetch kFetch, Outputs kOutputs>
void lanesByAverages(uint8_t* first, uint8_t* second, const uint8_t* upper, const uint8_t* src,
                     const uint8_t* srcBelow, const RowPlan& plan) {
  if (plan.pixelLanes.averages)
    lanesBody<Sample, kBytes, kFetch, true, kOutputs>(first, second, upper, src, srcBelow, plan);
  else
    lanesBody<Sample, kBytes, kFetch, false, kOutputs>(first, second, upper, src, srcBelow, plan);
}

template <typename Sample, int kChannels, Outputs kOutputs>
void lanesByFetch(Sample* first, Sample* second, const Sample* upper, const Sample* src,
                  const Sample* srcBelow, const RowPlan& plan) {
  constexpr int kBytes = kChannels * static_cast<int>(sizeof(Sample));
  auto* a = reinterpret_cast<uint8_t*>(first);
  auto* b = reinterpret_cast<uint8_t*>(second);
  const auto* u = reinterpret_cast<const uint8_t*>(upper);
  const auto* s = reinterpret_cast<const uint8_t*>(src);
  const auto* sb = reinterpret_cast<const uint8_t*>(srcBelow);
  using Fetch = PixelLanePlan::Fetch;
  switch (plan.pixelLanes.fetch) {
    case Fetch::Window:
      return lanesByAverages<Sample, kBytes, Fetch::Window, kOutputs>(a, b, u, s, sb, plan);
    case Fetch::TwoWindows:
      return lanesByAverages<Sample, kBytes, Fetch::TwoWindows, kOutputs>(a, b, u, s, sb, plan);
    case Fetch::EverySecond:
      return lanesBody<Sample, kBytes, Fetch::EverySecond, false, kOutputs>(a, b, u, s, sb, plan);
    case Fetch::Gather:
      return lanesByAverages<Sample, kBytes, Fetch::Gather, kOutputs>(a, b, u, s, sb, plan);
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

}  // namespace

template <typename Sample, int kChannels>
void scaleRowLanesAvx2(Sample* dst, const Sample* src, const RowPlan& plan) {
  lanesByFetch<Sample, kChannels, Outputs::Row>(dst, nullptr, nullptr, src, nullptr, plan);
  fillTail<Sample, kChannels>(dst, src, plan);
}

template <typename Sample, int kChannels>
void scaleRowPairLanesAvx2(Sample* scan, Sample* ahead, const Sample* src, const Sample* srcBelow,
                           const RowPlan& plan) {
  lanesByFetch<Sample, kChannels, Outputs::Pair>(scan, ahead, nullptr, src, srcBelow, plan);
  fillTail<Sample, kChannels>(scan, src, plan);
  meanTail<Sample, kChannels>(scan, ahead, scan, srcBelow, plan);
}

template <typename Sample, int kChannels>
void scaleBelowAndAverageLanesAvx2(Sample* scan, Sample* ahead, const Sample* srcBelow,
                                   const RowPlan& plan) {
  lanesByFetch<Sample, kChannels, Outputs::BelowAverage>(scan, ahead, nullptr, nullptr, srcBelow,
                                                         plan);
  meanTail<Sample, kChannels>(scan, ahead, scan, srcBelow, plan);
}

template <typename Sample, int kChannels>
void scaleBelowAndAverageIntoLanesAvx2(Sample* out, Sample* lower, const Sample* upper,
                                       const Sample* srcBelow, const RowPlan& plan) {
  lanesByFetch<Sample, kChannels, Outputs::BelowAverageInto>(out, lower, upper, nullptr, srcBelow,
                                                             plan);
  meanTail<Sample, kChannels>(out, lower, upper, srcBelow, plan);
}

#else

// Never routed to without AVX2.
template <typename Sample, int kChannels>
void scaleRowLanesAvx2(Sample*, const Sample*, const RowPlan&) {}
template <typename Sample, int kChannels>
void scaleRowPairLanesAvx2(Sample*, Sample*, const Sample*, const Sample*, const RowPlan&) {}
template <typename Sample, int kChannels>
void scaleBelowAndAverageLanesAvx2(Sample*, Sample*, const Sample*, const RowPlan&) {}
template <typename Sample, int kChannels>
void scaleBelowAndAverageIntoLanesAvx2(Sample*, Sample*, const Sample*, const Sample*,
                                       const RowPlan&) {}

#endif

#define INSTANTIATE_LANES(Sample, kChannels)                                                   \
  template void scaleRowLanesAvx2<Sample, kChannels>(Sample*, const Sample*, const RowPlan&);  \
  template void scaleRowPairLanesAvx2<Sample, kChannels>(Sample*, Sample*, const Sample*,      \
                                                         const Sample*, const RowPlan&);       \
  template void scaleBelowAndAverageLanesAvx2<Sample, kChannels>(Sample*, Sample*,             \
                                                                 const Sample*, const RowPlan&); \
  template void scaleBelowAndAverageIntoLanesAvx2<Sample, kChannels>(                          \
      Sample*, Sample*, const Sample*, const Sample*, const RowPlan&);
INSTANTIATE_LANES(uint8_t, 2)
INSTANTIATE_LANES(uint8_t, 3)
INSTANTIATE_LANES(uint8_t, 4)
INSTANTIATE_LANES(uint16_t, 1)
INSTANTIATE_LANES(uint16_t, 2)
