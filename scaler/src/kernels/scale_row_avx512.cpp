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
// picked by vpermb at offsets that the plan works out once per plane.
//
// Halving: the even bytes of 128 source bytes by one vpermt2b.
#include "vector_x86_512.h"
#include "row_kernels.h"


#include <algorithm>

namespace {

using avx512::firstBytes;
using avx512::floorMean;
using avx512::loadInRow;
using avx512::storePacked;

// The samples of chunk `c`, averaged where the plan says so.
AVX512 inline __m512i chunkSamples(const uint8_t* src, const RowPlan& plan, int c) {
  const std::ptrdiff_t start = static_cast<std::ptrdiff_t>(c) * 64;
  const std::ptrdiff_t left = plan.srcWidth - start;
  const __m512i here = loadInRow(src + start, left);
  const __m512i next = loadInRow(src + start + 1, left - 1);
  return _mm512_mask_blend_epi8(columnsOf<ByteMapPlan>(plan).blendMasks[static_cast<std::size_t>(c)], here,
                                floorMean(here, next));
}

template <bool kPair>
AVX512 void compressRows(uint8_t* dst, uint8_t* below, const uint8_t* src, const uint8_t* srcBelow,
                         const RowPlan& plan) {
  int at = 0;
  const ByteMapPlan& maps = columnsOf<ByteMapPlan>(plan);
  for (int c = 0; c < maps.chunks; ++c) {
    const __mmask64 pick = maps.pickMasks[static_cast<std::size_t>(c)];
    const int count = static_cast<int>(_mm_popcnt_u64(pick));
    if (count == 0) continue;
    __m512i samples = chunkSamples(src, plan, c);
    if constexpr (kPair) {
      const __m512i samplesBelow = chunkSamples(srcBelow, plan, c);
      storePacked(below, at, plan.dstWidth, count, _mm512_maskz_compress_epi8(pick, samplesBelow));
      samples = floorMean(samples, samplesBelow);
    }
    storePacked(dst, at, plan.dstWidth, count, _mm512_maskz_compress_epi8(pick, samples));
    at += count;
  }
}

// Group g of the body, masked in the last group.
AVX512 inline void storeGroup(uint8_t* dst, int g, const RowPlan& plan, __m512i samples) {
  const int start = g * kMaxGroup;
  if (start + kMaxGroup <= plan.steps.bodyLength)
    _mm512_storeu_si512(dst + start, samples);
  else
    _mm512_mask_storeu_epi8(dst + start, firstBytes(plan.steps.bodyLength - start), samples);
}

// What a pass of the permute groups makes.
enum class PermuteMode {
  Row,                  // dst = the scaled src
  Pair,                 // below = the scaled srcBelow, dst = its average with the scaled src
  BelowAndAverage,      // below = the scaled srcBelow, averaged into dst in place
};

AVX512 inline __mmask64 groupBytes(int g, const RowPlan& plan) {
  return firstBytes(plan.steps.bodyLength - g * kMaxGroup);
}

// One group from the window at `window` (its bytes past the row masked off).
AVX512 inline __m512i permutedGroup(const uint8_t* window, __mmask64 inRow, __m512i offsets,
                                    __m512i partners) {
  const __m512i bytes = _mm512_maskz_loadu_epi8(inRow, window);
  return floorMean(_mm512_permutexvar_epi8(offsets, bytes),
                      _mm512_permutexvar_epi8(partners, bytes));
}

template <PermuteMode kMode>
AVX512 RowCursor permuteGroups(uint8_t* dst, uint8_t* below, const uint8_t* src,
                               const uint8_t* srcBelow, const RowPlan& plan, int* done) {
  const __m512i one = _mm512_set1_epi8(1);
  const ByteMapPlan& maps = columnsOf<ByteMapPlan>(plan);
  for (int g = 0; g < maps.groups; ++g) {
    const std::size_t at = static_cast<std::size_t>(g);
    const int base = maps.groupBases[at];
    const __m512i offsets = _mm512_loadu_si512(&maps.groupOffsets[at * static_cast<std::size_t>(kMaxGroup)]);
    const __m512i partners = _mm512_mask_add_epi8(offsets, maps.blendMasks[at], offsets, one);
    const __mmask64 inRow = firstBytes(plan.srcWidth - base);
    if constexpr (kMode == PermuteMode::Row) {
      storeGroup(dst, g, plan, permutedGroup(src + base, inRow, offsets, partners));
    } else {
      const __m512i outBelow = permutedGroup(srcBelow + base, inRow, offsets, partners);
      storeGroup(below, g, plan, outBelow);
      const __m512i upper = kMode == PermuteMode::Pair
                                ? permutedGroup(src + base, inRow, offsets, partners)
                                : _mm512_maskz_loadu_epi8(groupBytes(g, plan), dst + g * kMaxGroup);
      storeGroup(dst, g, plan, floorMean(upper, outBelow));
    }
  }
  *done = plan.steps.bodyLength;
  return columnsOf<ByteMapPlan>(plan).after;
}

AVX512 inline __m512i evenBytes() {
  return _mm512_set_epi64(0x7E7C7A7876747270, 0x6E6C6A6866646260, 0x5E5C5A5856545250,
                          0x4E4C4A4846444240, 0x3E3C3A3836343230, 0x2E2C2A2826242220,
                          0x1E1C1A1816141210, 0x0E0C0A0806040200);
}

}  // namespace

AVX512 int pickEverySecondAvx512(uint8_t* dst, const uint8_t* src, int count) {
  const __m512i even = evenBytes();
  int i = 0;
  for (; i + 64 <= count; i += 64)
    _mm512_storeu_si512(dst + i, _mm512_permutex2var_epi8(_mm512_loadu_si512(src + 2 * i), even,
                                                          _mm512_loadu_si512(src + 2 * i + 64)));
  if (i < count) {
    // The last samples from the 2 x left - 1 source bytes that they need.
    const std::ptrdiff_t left = count - i, bytes = 2 * left - 1;
    const __m512i low = _mm512_maskz_loadu_epi8(firstBytes(bytes), src + 2 * i);
    const __m512i high = bytes > 64 ? _mm512_maskz_loadu_epi8(firstBytes(bytes - 64), src + 2 * i + 64)
                                    : _mm512_setzero_si512();
    _mm512_mask_storeu_epi8(dst + i, firstBytes(left), _mm512_permutex2var_epi8(low, even, high));
    i = count;
  }
  return i;
}

AVX512 void halveRowsAvx512(uint8_t* dst, std::ptrdiff_t dstStride, const uint8_t* src,
                            std::ptrdiff_t srcStep, int rows, const RowPlan& plan) {
  const __m512i even = evenBytes();
  const int count = plan.steps.bodyLength;
  if (count >= 64) {
    // Whole blocks, the last one overlapping the one before it: it ends on
    // the row's last source byte, 2 x count - 1.
    const int last = count - 64;
    for (int y = 0; y < rows; ++y) {
      uint8_t* out = dst + y * dstStride;
      const uint8_t* in = src + y * srcStep;
      for (int i = 0; i < last; i += 64)
        _mm512_storeu_si512(out + i, _mm512_permutex2var_epi8(_mm512_loadu_si512(in + 2 * i), even,
                                                              _mm512_loadu_si512(in + 2 * i + 64)));
      _mm512_storeu_si512(out + last,
                          _mm512_permutex2var_epi8(_mm512_loadu_si512(in + 2 * last), even,
                                                   _mm512_loadu_si512(in + 2 * last + 64)));
    }
    return;
  }
  // Short rows: one masked block each, the masks made once for all rows.
  const std::ptrdiff_t bytes = 2 * count - 1;
  const __mmask64 low = firstBytes(bytes), high = firstBytes(bytes - 64), out = firstBytes(count);
  for (int y = 0; y < rows; ++y) {
    const uint8_t* in = src + y * srcStep;
    _mm512_mask_storeu_epi8(dst + y * dstStride, out,
                            _mm512_permutex2var_epi8(_mm512_maskz_loadu_epi8(low, in), even,
                                                     _mm512_maskz_loadu_epi8(high, in + 64)));
  }
}

void scaleRowCompress(uint8_t* dst, const uint8_t* src, const RowPlan& plan) {
  compressRows<false>(dst, nullptr, src, nullptr, plan);
}

void scaleRowPairCompress(uint8_t* scan, uint8_t* ahead, const uint8_t* src,
                          const uint8_t* srcBelow, const RowPlan& plan) {
  compressRows<true>(scan, ahead, src, srcBelow, plan);
}

RowCursor scaleRowPermute(uint8_t* dst, const uint8_t* src, const RowPlan& plan, int* done) {
  return permuteGroups<PermuteMode::Row>(dst, nullptr, src, nullptr, plan, done);
}

RowCursor scaleRowPairPermute(uint8_t* scan, uint8_t* ahead, const uint8_t* src,
                              const uint8_t* srcBelow, const RowPlan& plan, int* done) {
  return permuteGroups<PermuteMode::Pair>(scan, ahead, src, srcBelow, plan, done);
}

void scaleBelowAndAveragePermute(uint8_t* scan, uint8_t* ahead, const uint8_t* srcBelow,
                                 const RowPlan& plan) {
  int done = 0;
  permuteGroups<PermuteMode::BelowAndAverage>(scan, ahead, nullptr, srcBelow, plan, &done);
}

