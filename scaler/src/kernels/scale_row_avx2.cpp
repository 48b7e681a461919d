// The Shuffles route of the fast row kernel, for x86 CPUs with AVX2.
//
// Where a group of 16 samples fits a 16- or 32-byte window and the cursors
// fit 16-bit lanes, two groups go at once: each 128-bit half of a 32-byte
// register shuffles from its own window (vpshufb works within halves), so
// one set of lane steps makes 32 samples. Other shapes, and the groups
// after the last pair, take the 16-byte groups of the Shuffles route built
// for AVX2, whose three-operand VEX forms save the register copies of the
// SSE forms.
#include <immintrin.h>

#include <algorithm>
#include <cstring>

#include "row_kernels.h"
#include "vector_x86_256.h"

namespace avx2 {
#define KERNEL __attribute__((target("avx2")))
#define VECTOR_FN KERNEL inline
#include "shuffle_groups.inc"

// Lanes 0-15 and 16-31 of 16-bit offsets as the bytes of two halves.
KERNEL inline __m256i halvesOfBytes(__m256i first, __m256i second) {
  return _mm256_permute4x64_epi64(_mm256_packus_epi16(first, second), 0xD8);
}

// The two windows, at `src + base0` and `src + base1`, in the two halves.
KERNEL inline __m256i twoWindows(const uint8_t* src, int base0, int base1) {
  return _mm256_inserti128_si256(
      _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src + base0))),
      _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + base1)), 1);
}

// The bytes at `offsets` of each half's window of 16 or 32 bytes.
template <int kWindow>
KERNEL inline __m256i pickTwo(const __m256i (&windows)[2], __m256i offsets) {
  if constexpr (kWindow == 16) {
    return _mm256_shuffle_epi8(windows[0], offsets);
  } else {
    // A shuffle gives 0 where an offset byte has its top bit set: offsets
    // of 16 and more leave the first 16 bytes, the others the second.
    const __m256i first =
        _mm256_shuffle_epi8(windows[0], _mm256_adds_epu8(offsets, _mm256_set1_epi8(0x70)));
    const __m256i second =
        _mm256_shuffle_epi8(windows[1], _mm256_sub_epi8(offsets, _mm256_set1_epi8(16)));
    return _mm256_or_si256(first, second);
  }
}

template <int kWindow>
KERNEL inline __m256i scaleTwoGroups(const uint8_t* src, int base0, int base1, __m256i offsets,
                                     __m256i partners) {
  __m256i windows[2];
  windows[0] = twoWindows(src, base0, base1);
  if constexpr (kWindow == 32) windows[1] = twoWindows(src, base0 + 16, base1 + 16);
  return floorMean(pickTwo<kWindow>(windows, offsets), pickTwo<kWindow>(windows, partners));
}

// Pairs of 16-sample groups from 16- or 32-byte windows, while both windows
// lie in the row; returns the cursor before sample *done.
template <int kWindow, bool kPair>
KERNEL RowCursor pairedGroups(uint8_t* dst, uint8_t* below, const uint8_t* src,
                              const uint8_t* srcBelow, const RowPlan& plan, int* done) {
  __m256i positions[2], fractions[2];
  for (int v = 0; v < 2; ++v) {
    positions[v] = _mm256_packs_epi32(
        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(columnsOf<ShufflePlan>(plan).positions + 16 * v)),
        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(columnsOf<ShufflePlan>(plan).positions + 16 * v + 8)));
    fractions[v] = _mm256_packs_epi32(
        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(columnsOf<ShufflePlan>(plan).fractions + 16 * v)),
        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(columnsOf<ShufflePlan>(plan).fractions + 16 * v + 8)));
    // packs works within halves: put lanes 0-7 and 8-15 back in order.
    positions[v] = _mm256_permute4x64_epi64(positions[v], 0xD8);
    fractions[v] = _mm256_permute4x64_epi64(fractions[v], 0xD8);
  }
  // Two groups' step: 32 samples.
  const long long step = 32LL * plan.srcWidth;
  const int pairWhole = static_cast<int>(step / plan.dstWidth);
  const int pairFraction = static_cast<int>(step % plan.dstWidth);
  const __m256i lastBelowThreshold =
      _mm256_set1_epi16(static_cast<int16_t>(std::min(plan.steps.threshold, plan.dstWidth) - 1));
  const __m256i lastBelowCarry = _mm256_set1_epi16(static_cast<int16_t>(plan.dstWidth - pairFraction - 1));
  const __m256i width = _mm256_set1_epi16(static_cast<int16_t>(plan.dstWidth));
  const __m256i whole = _mm256_set1_epi16(static_cast<int16_t>(pairWhole));
  const __m256i fraction = _mm256_set1_epi16(static_cast<int16_t>(pairFraction));

  int i = 0;
  for (; i + 32 <= plan.steps.bodyLength; i += 32) {
    const int base0 = static_cast<int16_t>(_mm256_extract_epi16(positions[0], 0));
    const int base1 = static_cast<int16_t>(_mm256_extract_epi16(positions[1], 0));
    if (base1 + kWindow > plan.srcWidth) break;  // the loads would pass the row
    __m256i offsets[2], partners[2];
    const int bases[2] = {base0, base1};
    for (int v = 0; v < 2; ++v) {
      offsets[v] = _mm256_sub_epi16(positions[v], _mm256_set1_epi16(static_cast<int16_t>(bases[v])));
      partners[v] = _mm256_sub_epi16(offsets[v], _mm256_cmpgt_epi16(fractions[v], lastBelowThreshold));
    }
    const __m256i packedOffsets = halvesOfBytes(offsets[0], offsets[1]);
    const __m256i packedPartners = halvesOfBytes(partners[0], partners[1]);
    __m256i out = scaleTwoGroups<kWindow>(src, base0, base1, packedOffsets, packedPartners);
    if constexpr (kPair) {
      const __m256i outBelow =
          scaleTwoGroups<kWindow>(srcBelow, base0, base1, packedOffsets, packedPartners);
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(below + i), outBelow);
      out = floorMean(out, outBelow);
    }
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i), out);
    for (int v = 0; v < 2; ++v) {
      const __m256i carry = _mm256_cmpgt_epi16(fractions[v], lastBelowCarry);
      fractions[v] = _mm256_add_epi16(fractions[v], _mm256_sub_epi16(fraction, _mm256_and_si256(carry, width)));
      positions[v] = _mm256_sub_epi16(_mm256_add_epi16(positions[v], whole), carry);
    }
  }
  *done = i;
  return {static_cast<int16_t>(_mm256_extract_epi16(positions[0], 0)),
          static_cast<int16_t>(_mm256_extract_epi16(fractions[0], 0))};
}

template <bool kPair>
RowCursor avx2Rows(uint8_t* dst, uint8_t* below, const uint8_t* src, const uint8_t* srcBelow,
                   const RowPlan& plan, int* done) {
  if (columnsOf<ShufflePlan>(plan).group == 16 && columnsOf<ShufflePlan>(plan).narrowLanes) {
    return columnsOf<ShufflePlan>(plan).window == 16
               ? pairedGroups<16, kPair>(dst, below, src, srcBelow, plan, done)
               : pairedGroups<32, kPair>(dst, below, src, srcBelow, plan, done);
  }
  return shuffleRows<kPair>(dst, below, src, srcBelow, plan, done);
}

}  // namespace avx2

const RouteKernels kShufflesAvx2 = {
    [](uint8_t* dst, const uint8_t* src, const RowPlan& plan, int* done) {
      return avx2::avx2Rows<false>(dst, nullptr, src, nullptr, plan, done);
    },
    [](uint8_t* scan, uint8_t* ahead, const uint8_t* src, const uint8_t* srcBelow,
       const RowPlan& plan, int* done) {
      return avx2::avx2Rows<true>(scan, ahead, src, srcBelow, plan, done);
    }};

// The even bytes, 32 from 64 by masking and packing; the last block
// overlaps the one before it rather than leaving an end to narrower loops.
__attribute__((target("avx2"))) static inline void pickEverySecond32(uint8_t* dst,
                                                                     const uint8_t* src) {
  const __m256i evenBytes = _mm256_set1_epi16(0x00FF);
  const __m256i first = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src));
  const __m256i second = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + 32));
  const __m256i packed = _mm256_packus_epi16(_mm256_and_si256(first, evenBytes),
                                             _mm256_and_si256(second, evenBytes));
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst), _mm256_permute4x64_epi64(packed, 0xD8));
}

__attribute__((target("avx2"))) int pickEverySecondAvx2(uint8_t* dst, const uint8_t* src,
                                                        int count) {
  if (count < 32) return 0;
  // The blocks before the last, then the last one, whole or overlapping:
  // no count of blocks to work out, which showed in rows of one block.
  const int last = count - 32;
  for (int i = 0; i < last; i += 32) pickEverySecond32(dst + i, src + 2 * i);
  pickEverySecond32(dst + last, src + 2 * last);
  return count;
}

__attribute__((target("avx2"))) void halveRowAvx2(uint8_t* dst, const uint8_t* src,
                                                  const RowPlan& plan) {
  const int last = plan.steps.bodyLength - 32;
  for (int i = 0; i < last; i += 32) pickEverySecond32(dst + i, src + 2 * i);
  pickEverySecond32(dst + last, src + 2 * last);
}

__attribute__((target("avx2"))) void halveRowsAvx2(uint8_t* dst, std::ptrdiff_t dstStride,
                                                   const uint8_t* src, std::ptrdiff_t srcStep,
                                                   int rows, const RowPlan& plan) {
  const int last = plan.steps.bodyLength - 32;
  for (int y = 0; y < rows; ++y) {
    uint8_t* out = dst + y * dstStride;
    const uint8_t* in = src + y * srcStep;
    for (int i = 0; i < last; i += 32) pickEverySecond32(out + i, in + 2 * i);
    pickEverySecond32(out + last, in + 2 * last);
  }
}

namespace {

// The samples of a pair of chunks that destination samples take, each
// half's packed to its front, averaged with their partners.
__attribute__((target("avx2"))) inline __m256i takenOfChunks(const uint8_t* src, __m256i offsets,
                                                            __m256i partners) {
  const __m256i window = _mm256_inserti128_si256(
      _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src))),
      _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 15)), 1);
  return avx2::floorMean(_mm256_shuffle_epi8(window, offsets), _mm256_shuffle_epi8(window, partners));
}

// The two halves one after the other: the second overwrites what the first
// stored past its samples.
__attribute__((target("avx2"))) inline void storeHalves(uint8_t* dst, __m256i samples, int first) {
  _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), _mm256_castsi256_si128(samples));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + first), _mm256_extracti128_si256(samples, 1));
}

// The same for the last pairs, whose stores would pass the row: the
// samples alone.
__attribute__((target("avx2"))) inline void copyHalves(uint8_t* dst, __m256i samples, int first,
                                                       int both) {
  alignas(32) uint8_t halves[32];
  _mm256_store_si256(reinterpret_cast<__m256i*>(halves), samples);
  std::memcpy(dst, halves, static_cast<std::size_t>(first));
  std::memcpy(dst + first, halves + 16, static_cast<std::size_t>(both - first));
}

template <bool kPair>
__attribute__((target("avx2"))) void chunkShuffles(uint8_t* dst, uint8_t* below,
                                                   const uint8_t* src, const uint8_t* srcBelow,
                                                   const RowPlan& plan) {
  const ChunkShufflePlan& chunks = columnsOf<ChunkShufflePlan>(plan);
  const int32_t* starts = chunks.starts.data();
  const uint8_t* offsets = chunks.offsets.data();
  const uint8_t* partners = chunks.partners.data();
  const uint8_t* counts = chunks.counts.data();
  // In locals: the stores could alias the plan, which would be read again
  // after each of them.
  const int pairs = chunks.pairs, storedPairs = chunks.storedPairs;
  std::ptrdiff_t out = 0;
  for (int pair = 0; pair < pairs; ++pair) {
    const __m256i offset = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(offsets + 32 * pair));
    const __m256i partner =
        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(partners + 32 * pair));
    const int first = counts[2 * pair], both = counts[2 * pair + 1];
    const std::ptrdiff_t at = starts[pair];
    __m256i samples = takenOfChunks(src + at, offset, partner);
    __m256i samplesBelow{};
    if constexpr (kPair) {
      samplesBelow = takenOfChunks(srcBelow + at, offset, partner);
      samples = avx2::floorMean(samples, samplesBelow);
    }
    if (pair < storedPairs) {
      if constexpr (kPair) storeHalves(below + out, samplesBelow, first);
      storeHalves(dst + out, samples, first);
    } else {
      if constexpr (kPair) copyHalves(below + out, samplesBelow, first, both);
      copyHalves(dst + out, samples, first, both);
    }
    out += both;
  }
}

// 32 samples of the row at `src` from the windows of group `g`.
__attribute__((target("avx2"))) inline __m256i windowGroup(const uint8_t* src,
                                                          const WindowShufflePlan& windows,
                                                          std::size_t g) {
  const int32_t* bases = windows.bases.data() + 2 * g;
  const __m256i window = _mm256_inserti128_si256(
      _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src + bases[0]))),
      _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + bases[1])), 1);
  const __m256i offsets =
      _mm256_loadu_si256(reinterpret_cast<const __m256i*>(windows.offsets.data() + 32 * g));
  const __m256i partners =
      _mm256_loadu_si256(reinterpret_cast<const __m256i*>(windows.partners.data() + 32 * g));
  return avx2::floorMean(_mm256_shuffle_epi8(window, offsets), _mm256_shuffle_epi8(window, partners));
}

__attribute__((target("avx2"))) inline void store32(uint8_t* dst, __m256i samples) {
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst), samples);
}

__attribute__((target("avx2"))) inline __m256i load32(const uint8_t* src) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src));
}

enum class WindowOutputs { Row, Pair, BelowAverageInto };

// Every body sample, group by group; the last group, which overlaps the one
// before it, is read before any store (`out` may be `upper`) and written
// last.
template <WindowOutputs kOutputs>
__attribute__((target("avx2"))) void windowShuffles(uint8_t* out, uint8_t* lower,
                                                    const uint8_t* upper, const uint8_t* src,
                                                    const uint8_t* srcBelow, const RowPlan& plan) {
  const WindowShufflePlan& windows = columnsOf<WindowShufflePlan>(plan);
  const std::size_t last = static_cast<std::size_t>(windows.groups - 1);
  const std::ptrdiff_t lastStart = windows.lastStart;
  const __m256i upperLast =
      kOutputs == WindowOutputs::BelowAverageInto ? load32(upper + lastStart) : __m256i{};
  for (std::size_t g = 0;; ++g) {
    const std::ptrdiff_t at = g == last ? lastStart : static_cast<std::ptrdiff_t>(32 * g);
    if constexpr (kOutputs == WindowOutputs::Row) {
      store32(out + at, windowGroup(src, windows, g));
    } else if constexpr (kOutputs == WindowOutputs::Pair) {
      const __m256i below = windowGroup(srcBelow, windows, g);
      store32(lower + at, below);
      store32(out + at, avx2::floorMean(windowGroup(src, windows, g), below));
    } else {
      const __m256i below = windowGroup(srcBelow, windows, g);
      store32(lower + at, below);
      store32(out + at, avx2::floorMean(g == last ? upperLast : load32(upper + at), below));
    }
    if (g == last) break;
  }
}

}  // namespace

void scaleRowWindowShufflesAvx2(uint8_t* dst, const uint8_t* src, const RowPlan& plan) {
  windowShuffles<WindowOutputs::Row>(dst, nullptr, nullptr, src, nullptr, plan);
}

void scaleRowPairWindowShufflesAvx2(uint8_t* scan, uint8_t* ahead, const uint8_t* src,
                                    const uint8_t* srcBelow, const RowPlan& plan) {
  windowShuffles<WindowOutputs::Pair>(scan, ahead, nullptr, src, srcBelow, plan);
}

void scaleBelowAndAverageIntoWindowShufflesAvx2(uint8_t* out, uint8_t* lower,
                                                const uint8_t* upper, const uint8_t* srcBelow,
                                                const RowPlan& plan) {
  windowShuffles<WindowOutputs::BelowAverageInto>(out, lower, upper, nullptr, srcBelow, plan);
}

void scaleRowChunkShufflesAvx2(uint8_t* dst, const uint8_t* src, const RowPlan& plan) {
  chunkShuffles<false>(dst, nullptr, src, nullptr, plan);
}

void scaleRowPairChunkShufflesAvx2(uint8_t* scan, uint8_t* ahead, const uint8_t* src,
                                   const uint8_t* srcBelow, const RowPlan& plan) {
  chunkShuffles<true>(scan, ahead, src, srcBelow, plan);
}

