// The Shuffles route of the fast row kernel, for x86 CPUs with SSSE3.
//
// A group of 16 (or 8, or 4) consecutive destination samples whose source
// samples, and the samples after them, lie within a window of 16 (or 32)
// bytes is made from one (or two) 16-byte loads: the group's cursors, kept
// in vector lanes and stepped a whole group at a time, give the byte offset
// of each sample and of its blend partner (the same byte when not
// averaging, since averagePixels(a, a) == a), and byte shuffles pick them
// out.
#include "row_kernels.h"

#if defined(__x86_64__) || defined(__i386__)

#include <immintrin.h>

#include <algorithm>
#include <cstring>

#define SSSE3 __attribute__((target("ssse3")))

namespace {

// floor((a + b) / 2) per byte.
SSSE3 inline __m128i floorAverage(__m128i a, __m128i b) {
  const __m128i halfDifference =
      _mm_and_si128(_mm_srli_epi16(_mm_xor_si128(a, b), 1), _mm_set1_epi8(0x7F));
  return _mm_add_epi8(_mm_and_si128(a, b), halfDifference);
}

// Cursor lanes of 32 bits, for any width the route takes.
struct WideLanes {
  static constexpr int kPerVector = 4;
  SSSE3 static __m128i set(int value) { return _mm_set1_epi32(value); }
  SSSE3 static __m128i add(__m128i a, __m128i b) { return _mm_add_epi32(a, b); }
  SSSE3 static __m128i sub(__m128i a, __m128i b) { return _mm_sub_epi32(a, b); }
  SSSE3 static __m128i greater(__m128i a, __m128i b) { return _mm_cmpgt_epi32(a, b); }
  SSSE3 static int first(__m128i lanes) { return _mm_cvtsi128_si32(lanes); }
  // Lanes v * 4 to v * 4 + 3 of 16 starting values.
  SSSE3 static __m128i load(const int32_t* values, int v) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(values + 4 * v));
  }
  // Offsets of 0 to 31, lane by lane, as bytes.
  SSSE3 static __m128i packBytes(const __m128i (&lanes)[4]) {
    return _mm_packus_epi16(_mm_packs_epi32(lanes[0], lanes[1]),
                            _mm_packs_epi32(lanes[2], lanes[3]));
  }
};

// Cursor lanes of 16 bits, twice as many per vector, for rows whose
// positions and fractions stay below 2^15.
struct NarrowLanes {
  static constexpr int kPerVector = 8;
  SSSE3 static __m128i set(int value) { return _mm_set1_epi16(static_cast<int16_t>(value)); }
  SSSE3 static __m128i add(__m128i a, __m128i b) { return _mm_add_epi16(a, b); }
  SSSE3 static __m128i sub(__m128i a, __m128i b) { return _mm_sub_epi16(a, b); }
  SSSE3 static __m128i greater(__m128i a, __m128i b) { return _mm_cmpgt_epi16(a, b); }
  SSSE3 static int first(__m128i lanes) { return static_cast<int16_t>(_mm_cvtsi128_si32(lanes)); }
  SSSE3 static __m128i load(const int32_t* values, int v) {
    return _mm_packs_epi32(WideLanes::load(values, 2 * v), WideLanes::load(values, 2 * v + 1));
  }
  SSSE3 static __m128i packBytes(const __m128i (&lanes)[4]) {
    return _mm_packus_epi16(lanes[0], lanes[1]);
  }
};

// The bytes of a 16- or 32-byte window at the given offsets.
template <int kWindow>
SSSE3 inline __m128i pick(const __m128i (&window)[2], __m128i offsets) {
  if constexpr (kWindow == 16) {
    return _mm_shuffle_epi8(window[0], offsets);
  } else {
    // A shuffle gives 0 where an offset byte has its top bit set: offsets
    // of 16 and more leave the first half, the others the second half.
    const __m128i first = _mm_shuffle_epi8(window[0], _mm_adds_epu8(offsets, _mm_set1_epi8(0x70)));
    const __m128i second = _mm_shuffle_epi8(window[1], _mm_sub_epi8(offsets, _mm_set1_epi8(16)));
    return _mm_or_si128(first, second);
  }
}

template <int kGroup>
SSSE3 inline void store(uint8_t* dst, __m128i samples) {
  if constexpr (kGroup == 16) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), samples);
  } else if constexpr (kGroup == 8) {
    _mm_storel_epi64(reinterpret_cast<__m128i*>(dst), samples);
  } else {
    const int32_t four = _mm_cvtsi128_si32(samples);
    std::memcpy(dst, &four, sizeof four);
  }
}

// One group of samples of the row at `src`, given the window offsets of
// each sample and of its blend partner.
template <int kWindow>
SSSE3 inline __m128i scaleGroup(const uint8_t* src, __m128i offsets, __m128i partners) {
  __m128i window[2];
  window[0] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src));
  if constexpr (kWindow == 32)
    window[1] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 16));
  return floorAverage(pick<kWindow>(window, offsets), pick<kWindow>(window, partners));
}

// Scales `src` into `dst` group by group; with kPair it also scales
// `srcBelow` into `below` and leaves in `dst` the average of the two.
template <typename Lanes, int kGroup, int kWindow, bool kPair>
SSSE3 RowCursor shuffleGroups(uint8_t* dst, uint8_t* below, const uint8_t* src,
                              const uint8_t* srcBelow, const RowPlan& plan, int* done) {
  constexpr int kVectors = (kGroup + Lanes::kPerVector - 1) / Lanes::kPerVector;
  __m128i positions[kVectors], fractions[kVectors];
  for (int v = 0; v < kVectors; ++v) {
    positions[v] = Lanes::load(plan.shufflePositions, v);
    fractions[v] = Lanes::load(plan.shuffleFractions, v);
  }
  // The fraction never reaches dstWidth, so a larger threshold is "never".
  const __m128i lastBelowThreshold = Lanes::set(std::min(plan.steps.threshold, plan.dstWidth) - 1);
  const __m128i lastBelowCarry = Lanes::set(plan.dstWidth - plan.groupFraction - 1);
  const __m128i width = Lanes::set(plan.dstWidth);
  const __m128i groupWhole = Lanes::set(plan.groupWhole);
  const __m128i groupFraction = Lanes::set(plan.groupFraction);

  int i = 0;
  for (; i + kGroup <= plan.steps.bodyLength; i += kGroup) {
    const int base = Lanes::first(positions[0]);
    if (base + kWindow > plan.srcWidth) break;  // the loads would pass the row
    const __m128i baseVector = Lanes::set(base);
    __m128i offsets[4] = {}, partners[4] = {};
    for (int v = 0; v < kVectors; ++v) {
      offsets[v] = Lanes::sub(positions[v], baseVector);
      const __m128i blend = Lanes::greater(fractions[v], lastBelowThreshold);
      partners[v] = Lanes::sub(offsets[v], blend);
    }
    const __m128i packedOffsets = Lanes::packBytes(offsets);
    const __m128i packedPartners = Lanes::packBytes(partners);
    __m128i out = scaleGroup<kWindow>(src + base, packedOffsets, packedPartners);
    if constexpr (kPair) {
      const __m128i outBelow = scaleGroup<kWindow>(srcBelow + base, packedOffsets, packedPartners);
      store<kGroup>(below + i, outBelow);
      out = floorAverage(out, outBelow);
    }
    store<kGroup>(dst + i, out);

    // Add the group's step; on a carry take dstWidth off the fraction
    // before adding, so that no lane passes 2 x dstWidth.
    for (int v = 0; v < kVectors; ++v) {
      const __m128i carry = Lanes::greater(fractions[v], lastBelowCarry);
      fractions[v] = Lanes::add(fractions[v], Lanes::sub(groupFraction, _mm_and_si128(carry, width)));
      positions[v] = Lanes::sub(Lanes::add(positions[v], groupWhole), carry);
    }
  }
  *done = i;
  return {Lanes::first(positions[0]), Lanes::first(fractions[0])};
}

template <typename Lanes, bool kPair>
RowCursor shuffleRowsWith(uint8_t* dst, uint8_t* below, const uint8_t* src,
                          const uint8_t* srcBelow, const RowPlan& plan, int* done) {
  if (plan.shuffleWindow == 16)
    return shuffleGroups<Lanes, 16, 16, kPair>(dst, below, src, srcBelow, plan, done);
  if (plan.shuffleGroup == 16)
    return shuffleGroups<Lanes, 16, 32, kPair>(dst, below, src, srcBelow, plan, done);
  if (plan.shuffleGroup == 8)
    return shuffleGroups<Lanes, 8, 32, kPair>(dst, below, src, srcBelow, plan, done);
  return shuffleGroups<Lanes, 4, 32, kPair>(dst, below, src, srcBelow, plan, done);
}

template <bool kPair>
RowCursor shuffleRows(uint8_t* dst, uint8_t* below, const uint8_t* src, const uint8_t* srcBelow,
                      const RowPlan& plan, int* done) {
  return plan.narrowLanes ? shuffleRowsWith<NarrowLanes, kPair>(dst, below, src, srcBelow, plan, done)
                          : shuffleRowsWith<WideLanes, kPair>(dst, below, src, srcBelow, plan, done);
}

}  // namespace

RowCursor scaleRowShuffles(uint8_t* dst, const uint8_t* src, const RowPlan& plan, int* done) {
  return shuffleRows<false>(dst, nullptr, src, nullptr, plan, done);
}

RowCursor scaleRowPairShuffles(uint8_t* scan, uint8_t* ahead, const uint8_t* src,
                               const uint8_t* srcBelow, const RowPlan& plan, int* done) {
  return shuffleRows<true>(scan, ahead, src, srcBelow, plan, done);
}

bool cpuHasSsse3() { return __builtin_cpu_supports("ssse3"); }

#else

RowCursor scaleRowShuffles(uint8_t*, const uint8_t*, const RowPlan&, int* done) {
  *done = 0;
  return {0, 0};
}
RowCursor scaleRowPairShuffles(uint8_t*, uint8_t*, const uint8_t*, const uint8_t*,
                               const RowPlan&, int* done) {
  *done = 0;
  return {0, 0};
}
bool cpuHasSsse3() { return false; }

#endif
