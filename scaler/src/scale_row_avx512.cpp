// The AVX-512 routes of the fast row kernel (F, BW, VL, VBMI and VBMI2).
//
// Compress (shrinks): the plan marks, for each 64-byte chunk of the source
// row, the samples that destination samples take and those that they
// average with the next one. A chunk and the chunk one byte on are loaded,
// the averaged samples blended in, and vpcompressb packs the taken ones
// side by side: a handful of instructions per 64 source bytes, whatever the
// factor. Loads near the end of the row are masked, so nothing past the row
// is read.
//
// Permute (enlargements): 64 destination samples from one 64-byte window,
// their offsets from cursors kept in 16-bit lanes and stepped a whole group
// at a time, picked by vpermb.
#include "row_kernels.h"

#if defined(__x86_64__)

#include <immintrin.h>

#include <algorithm>

// GCC 12's AVX-512 conversion and insert intrinsics start from an
// "undefined" register, which -Wuninitialized takes for a real read.
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

#define AVX512 __attribute__((target("avx512f,avx512bw,avx512vl,avx512vbmi,avx512vbmi2")))

namespace {

AVX512 inline __m512i floorAverage(__m512i a, __m512i b) {
  // avg_epu8 rounds up; take the odd sums' half back.
  const __m512i roundedUp = _mm512_avg_epu8(a, b);
  return _mm512_sub_epi8(roundedUp, _mm512_and_si512(_mm512_xor_si512(a, b), _mm512_set1_epi8(1)));
}

inline __mmask64 firstBytes(std::ptrdiff_t count) {
  return count >= 64 ? ~__mmask64{0} : count <= 0 ? 0 : (__mmask64{1} << count) - 1;
}

// The samples of chunk `c`, averaged where the plan says so.
AVX512 inline __m512i chunkSamples(const uint8_t* src, const RowPlan& plan, int c) {
  const std::ptrdiff_t start = static_cast<std::ptrdiff_t>(c) * 64;
  const std::ptrdiff_t left = plan.srcWidth - start;
  __m512i here, next;
  if (left > 64) {
    here = _mm512_loadu_si512(src + start);
    next = _mm512_loadu_si512(src + start + 1);
  } else {
    here = _mm512_maskz_loadu_epi8(firstBytes(left), src + start);
    next = _mm512_maskz_loadu_epi8(firstBytes(left - 1), src + start + 1);
  }
  return _mm512_mask_blend_epi8(plan.blendMasks[c], here, floorAverage(here, next));
}

// Stores the first `count` bytes of `samples` at dst + at, in a row of
// `width` bytes: whole 64 bytes where they fit (the excess is overwritten by
// the next chunk), masked near the end.
AVX512 inline void storePacked(uint8_t* dst, int at, int width, int count, __m512i samples) {
  if (at + 64 <= width)
    _mm512_storeu_si512(dst + at, samples);
  else
    _mm512_mask_storeu_epi8(dst + at, firstBytes(count), samples);
}

template <bool kPair>
AVX512 void compressRows(uint8_t* dst, uint8_t* below, const uint8_t* src, const uint8_t* srcBelow,
                         const RowPlan& plan) {
  int at = 0;
  for (int c = 0; c < plan.chunks; ++c) {
    const __mmask64 pick = plan.pickMasks[c];
    const int count = static_cast<int>(_mm_popcnt_u64(pick));
    if (count == 0) continue;
    __m512i samples = chunkSamples(src, plan, c);
    if constexpr (kPair) {
      const __m512i samplesBelow = chunkSamples(srcBelow, plan, c);
      storePacked(below, at, plan.dstWidth, count, _mm512_maskz_compress_epi8(pick, samplesBelow));
      samples = floorAverage(samples, samplesBelow);
    }
    storePacked(dst, at, plan.dstWidth, count, _mm512_maskz_compress_epi8(pick, samples));
    at += count;
  }
}

// Cursors of 64 samples in four vectors of 16-bit lanes: positions and
// fractions of samples 0-31 and 32-63.
struct PermuteLanes {
  __m512i positions[2];
  __m512i fractions[2];
};

AVX512 inline __m512i lanesFrom(const int32_t* values) {
  const __m256i low = _mm512_cvtepi32_epi16(_mm512_loadu_si512(values));
  const __m256i high = _mm512_cvtepi32_epi16(_mm512_loadu_si512(values + 16));
  return _mm512_inserti64x4(_mm512_castsi256_si512(low), high, 1);
}

AVX512 inline __m512i bytesOf(const __m512i (&words)[2]) {
  return _mm512_inserti64x4(_mm512_castsi256_si512(_mm512_cvtepi16_epi8(words[0])),
                            _mm512_cvtepi16_epi8(words[1]), 1);
}

template <bool kPair>
AVX512 RowCursor permuteGroups(uint8_t* dst, uint8_t* below, const uint8_t* src,
                               const uint8_t* srcBelow, const RowPlan& plan, int* done) {
  PermuteLanes lanes;
  for (int v = 0; v < 2; ++v) {
    lanes.positions[v] = lanesFrom(plan.shufflePositions + 32 * v);
    lanes.fractions[v] = lanesFrom(plan.shuffleFractions + 32 * v);
  }
  // The fraction never reaches dstWidth, so a larger threshold is "never".
  const __m512i lastBelowThreshold =
      _mm512_set1_epi16(static_cast<int16_t>(std::min(plan.steps.threshold, plan.dstWidth) - 1));
  const __m512i lastBelowCarry = _mm512_set1_epi16(static_cast<int16_t>(plan.dstWidth - plan.groupFraction - 1));
  const __m512i width = _mm512_set1_epi16(static_cast<int16_t>(plan.dstWidth));
  const __m512i groupWhole = _mm512_set1_epi16(static_cast<int16_t>(plan.groupWhole));
  const __m512i groupFraction = _mm512_set1_epi16(static_cast<int16_t>(plan.groupFraction));
  const __m512i one = _mm512_set1_epi16(1);

  int i = 0;
  for (; i + kMaxGroup <= plan.steps.bodyLength; i += kMaxGroup) {
    const int base = _mm_cvtsi128_si32(_mm512_castsi512_si128(lanes.positions[0])) & 0xFFFF;
    const __m512i baseVector = _mm512_set1_epi16(static_cast<int16_t>(base));
    __m512i offsets[2];
    __mmask32 blend[2];
    for (int v = 0; v < 2; ++v) {
      offsets[v] = _mm512_sub_epi16(lanes.positions[v], baseVector);
      blend[v] = _mm512_cmpgt_epi16_mask(lanes.fractions[v], lastBelowThreshold);
    }
    const __m512i offsetBytes = bytesOf(offsets);
    const __mmask64 blendBytes = _mm512_kunpackd(blend[1], blend[0]);
    const __m512i partnerBytes =
        _mm512_mask_add_epi8(offsetBytes, blendBytes, offsetBytes, _mm512_set1_epi8(1));
    const __mmask64 inRow = firstBytes(plan.srcWidth - base);
    const __m512i window = _mm512_maskz_loadu_epi8(inRow, src + base);
    __m512i out = floorAverage(_mm512_permutexvar_epi8(offsetBytes, window),
                               _mm512_permutexvar_epi8(partnerBytes, window));
    if constexpr (kPair) {
      const __m512i windowBelow = _mm512_maskz_loadu_epi8(inRow, srcBelow + base);
      const __m512i outBelow = floorAverage(_mm512_permutexvar_epi8(offsetBytes, windowBelow),
                                            _mm512_permutexvar_epi8(partnerBytes, windowBelow));
      _mm512_storeu_si512(below + i, outBelow);
      out = floorAverage(out, outBelow);
    }
    _mm512_storeu_si512(dst + i, out);

    // Add the group's step; on a carry take dstWidth off the fraction first,
    // so that no lane passes 2 x dstWidth.
    for (int v = 0; v < 2; ++v) {
      const __mmask32 carry = _mm512_cmpgt_epi16_mask(lanes.fractions[v], lastBelowCarry);
      lanes.fractions[v] = _mm512_mask_sub_epi16(_mm512_add_epi16(lanes.fractions[v], groupFraction),
                                                 carry, _mm512_add_epi16(lanes.fractions[v], groupFraction),
                                                 width);
      lanes.positions[v] = _mm512_mask_add_epi16(_mm512_add_epi16(lanes.positions[v], groupWhole),
                                                 carry, _mm512_add_epi16(lanes.positions[v], groupWhole),
                                                 one);
    }
  }
  *done = i;
  const int position = _mm_cvtsi128_si32(_mm512_castsi512_si128(lanes.positions[0])) & 0xFFFF;
  const int fraction = _mm_cvtsi128_si32(_mm512_castsi512_si128(lanes.fractions[0])) & 0xFFFF;
  return {position, fraction};
}

}  // namespace

void scaleRowCompress(uint8_t* dst, const uint8_t* src, const RowPlan& plan) {
  compressRows<false>(dst, nullptr, src, nullptr, plan);
}

void scaleRowPairCompress(uint8_t* scan, uint8_t* ahead, const uint8_t* src,
                          const uint8_t* srcBelow, const RowPlan& plan) {
  compressRows<true>(scan, ahead, src, srcBelow, plan);
}

RowCursor scaleRowPermute(uint8_t* dst, const uint8_t* src, const RowPlan& plan, int* done) {
  return permuteGroups<false>(dst, nullptr, src, nullptr, plan, done);
}

RowCursor scaleRowPairPermute(uint8_t* scan, uint8_t* ahead, const uint8_t* src,
                              const uint8_t* srcBelow, const RowPlan& plan, int* done) {
  return permuteGroups<true>(scan, ahead, src, srcBelow, plan, done);
}

#else

// Never routed to without AVX-512.
void scaleRowCompress(uint8_t*, const uint8_t*, const RowPlan&) {}
void scaleRowPairCompress(uint8_t*, uint8_t*, const uint8_t*, const uint8_t*, const RowPlan&) {}
RowCursor scaleRowPermute(uint8_t*, const uint8_t*, const RowPlan&, int* done) {
  *done = 0;
  return {0, 0};
}
RowCursor scaleRowPairPermute(uint8_t*, uint8_t*, const uint8_t*, const uint8_t*, const RowPlan&,
                              int* done) {
  *done = 0;
  return {0, 0};
}

#endif
