// The Gathers route of the pixel kernels, for x86 CPUs with AVX2: pixels of
// 2 to 8 bytes (8-bit pixels of 2 to 4 channels, 16-bit ones of 1 to 4).
//
// Eight cursors in 32-bit lanes, stepped eight pixels at a time, give the
// byte offset of each destination pixel's source pixel and of its blend
// partner (the pixel itself when not averaging: the mean of a sample with
// itself is that sample). Two gathers of 4- or 8-byte containers fetch
// them, a floor mean of lanes of the sample's width blends them, and a byte
// shuffle keeps the pixel's own bytes of each container. A container wider
// than its pixel reads a few bytes past it, so groups run only while every
// such read stays in the row (plan.gatherBody).
#include "row_kernels.h"

#if defined(__x86_64__) || defined(__i386__)

#include <immintrin.h>

#define KERNEL __attribute__((target("avx2")))

namespace {

template <int kSampleBytes>
KERNEL inline __m256i floorMean(__m256i a, __m256i b) {
  const __m256i half = _mm256_srli_epi16(_mm256_xor_si256(a, b), 1);
  if constexpr (kSampleBytes == 1)
    return _mm256_add_epi8(_mm256_and_si256(a, b), _mm256_and_si256(half, _mm256_set1_epi8(0x7F)));
  else
    return _mm256_add_epi16(_mm256_and_si256(a, b), half);
}

// The containers at the byte offsets: 8 of 4 bytes, or 2 x 4 of 8 bytes.
template <int kContainer>
KERNEL inline void gather(const uint8_t* src, __m256i offsets, __m256i (&out)[2]) {
  if constexpr (kContainer == 4) {
    out[0] = _mm256_i32gather_epi32(reinterpret_cast<const int*>(src), offsets, 1);
  } else {
    const auto* base = reinterpret_cast<const long long*>(src);
    out[0] = _mm256_i32gather_epi64(base, _mm256_castsi256_si128(offsets), 1);
    out[1] = _mm256_i32gather_epi64(base, _mm256_extracti128_si256(offsets, 1), 1);
  }
}

// Stores the first kPixel bytes of each of the 32 / kContainer containers
// of a register: a shuffle packs them at the bottom of each half, a
// permutation joins the halves, a masked store writes exactly them.
template <int kPixel, int kContainer>
struct PixelStore {
  static constexpr int kPerHalf = 16 / kContainer;
  static constexpr int kHalfDwords = kPerHalf * kPixel / 4;  // 2 (2-byte), 3 (3-, 6-byte)

  KERNEL PixelStore() {
    alignas(32) int8_t bytes[32];
    for (int half = 0; half < 2; ++half)
      for (int b = 0; b < 16; ++b) {
        const int pixel = b / kPixel, byte = b % kPixel;
        bytes[16 * half + b] = static_cast<int8_t>(pixel < kPerHalf ? pixel * kContainer + byte : -1);
      }
    pick = _mm256_load_si256(reinterpret_cast<const __m256i*>(bytes));
    join = kHalfDwords == 2 ? _mm256_setr_epi32(0, 1, 4, 5, 2, 3, 6, 7)
                            : _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 3, 7);
    keep = kHalfDwords == 2 ? _mm256_setr_epi32(-1, -1, -1, -1, 0, 0, 0, 0)
                            : _mm256_setr_epi32(-1, -1, -1, -1, -1, -1, 0, 0);
  }

  KERNEL void store(uint8_t* dst, __m256i containers) const {
    if constexpr (kPixel == kContainer) {
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst), containers);
    } else {
      const __m256i packed = _mm256_shuffle_epi8(containers, pick);
      _mm256_maskstore_epi32(reinterpret_cast<int*>(dst), keep,
                             _mm256_permutevar8x32_epi32(packed, join));
    }
  }

  __m256i pick, join, keep;
};

template <int kPixel, int kSampleBytes>
KERNEL RowCursor gatherGroups(uint8_t* dst, const uint8_t* src, const RowPlan& plan, int* done) {
  constexpr int kContainer = kPixel <= 4 ? 4 : 8;
  constexpr int kPerRegister = 32 / kContainer;
  __m256i positions =
      _mm256_loadu_si256(reinterpret_cast<const __m256i*>(plan.shufflePositions));
  __m256i fractions =
      _mm256_loadu_si256(reinterpret_cast<const __m256i*>(plan.shuffleFractions));
  const __m256i lastBelowThreshold = _mm256_set1_epi32(plan.steps.threshold - 1);
  const __m256i lastBelowCarry = _mm256_set1_epi32(plan.dstWidth - plan.groupFraction - 1);
  const __m256i width = _mm256_set1_epi32(plan.dstWidth);
  const __m256i whole = _mm256_set1_epi32(plan.groupWhole);
  const __m256i fraction = _mm256_set1_epi32(plan.groupFraction);
  const __m256i pixelBytes = _mm256_set1_epi32(kPixel);
  const PixelStore<kPixel, kContainer> pixels;
  int i = 0;
  for (; i + 8 <= plan.gatherBody; i += 8) {
    const __m256i averages = _mm256_cmpgt_epi32(fractions, lastBelowThreshold);
    const __m256i offsets = _mm256_mullo_epi32(positions, pixelBytes);
    const __m256i partners = _mm256_sub_epi32(positions, averages);
    __m256i first[2], second[2];
    gather<kContainer>(src, offsets, first);
    gather<kContainer>(src, _mm256_mullo_epi32(partners, pixelBytes), second);
    for (int r = 0; r < 8 / kPerRegister; ++r)
      pixels.store(dst + (i + r * kPerRegister) * kPixel,
                   floorMean<kSampleBytes>(first[r], second[r]));
    const __m256i carries = _mm256_cmpgt_epi32(fractions, lastBelowCarry);
    positions = _mm256_sub_epi32(_mm256_add_epi32(positions, whole), carries);
    fractions = _mm256_sub_epi32(_mm256_add_epi32(fractions, fraction),
                                 _mm256_and_si256(carries, width));
  }
  *done = i;
  return {_mm256_cvtsi256_si32(positions), _mm256_cvtsi256_si32(fractions)};
}

}  // namespace

template <typename Sample, int kChannels>
RowCursor scaleRowGathersAvx2(Sample* dst, const Sample* src, const RowPlan& plan, int* done) {
  return gatherGroups<kChannels * sizeof(Sample), sizeof(Sample)>(
      reinterpret_cast<uint8_t*>(dst), reinterpret_cast<const uint8_t*>(src), plan, done);
}

#else

template <typename Sample, int kChannels>
RowCursor scaleRowGathersAvx2(Sample*, const Sample*, const RowPlan&, int* done) {
  *done = 0;
  return {0, 0};
}

#endif

template RowCursor scaleRowGathersAvx2<uint8_t, 2>(uint8_t*, const uint8_t*, const RowPlan&, int*);
template RowCursor scaleRowGathersAvx2<uint8_t, 3>(uint8_t*, const uint8_t*, const RowPlan&, int*);
template RowCursor scaleRowGathersAvx2<uint8_t, 4>(uint8_t*, const uint8_t*, const RowPlan&, int*);
template RowCursor scaleRowGathersAvx2<uint16_t, 1>(uint16_t*, const uint16_t*, const RowPlan&, int*);
template RowCursor scaleRowGathersAvx2<uint16_t, 2>(uint16_t*, const uint16_t*, const RowPlan&, int*);
template RowCursor scaleRowGathersAvx2<uint16_t, 3>(uint16_t*, const uint16_t*, const RowPlan&, int*);
template RowCursor scaleRowGathersAvx2<uint16_t, 4>(uint16_t*, const uint16_t*, const RowPlan&, int*);
