// The PixelCursors route of the pixel kernels, for x86 CPUs with AVX2: 8-bit
// pixels of 2 to 4 channels.
//
// Eight cursors in 32-bit lanes, stepped eight pixels at a time, give the
// byte offset of each destination pixel's source pixel and of its blend
// partner (the pixel itself when not averaging: the mean of a sample with
// itself is that sample). Two sets of 4-byte containers fetch them, a
// floor mean of bytes blends them, and a byte shuffle keeps the pixel's
// own bytes of each container. A container wider than its pixel reads a
// byte or two past it, so groups run only while every such read stays in
// the row (columnsOf<PixelCursorPlan>(plan).body).
#include "vector_x86_256.h"
#include "row_kernels.h"


#define KERNEL AVX2

namespace {

// Stores the first kPixel bytes of each of the 8 containers of a register:
// a shuffle packs them at the bottom of each half, a permutation joins the
// halves, a masked store writes exactly them.
template <int kPixel>
struct PixelStore {
  static constexpr int kPerHalf = 4;
  static constexpr int kHalfDwords = kPerHalf * kPixel / 4;  // 2 (2-byte), 3 (3-byte)

  KERNEL PixelStore() {
    alignas(32) int8_t bytes[32];
    for (int half = 0; half < 2; ++half)
      for (int b = 0; b < 16; ++b) {
        const int pixel = b / kPixel, byte = b % kPixel;
        bytes[16 * half + b] = static_cast<int8_t>(pixel < kPerHalf ? pixel * 4 + byte : -1);
      }
    pick = _mm256_load_si256(reinterpret_cast<const __m256i*>(bytes));
    join = kHalfDwords == 2 ? _mm256_setr_epi32(0, 1, 4, 5, 2, 3, 6, 7)
                            : _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 3, 7);
    keep = kHalfDwords == 2 ? _mm256_setr_epi32(-1, -1, -1, -1, 0, 0, 0, 0)
                            : _mm256_setr_epi32(-1, -1, -1, -1, -1, -1, 0, 0);
  }

  KERNEL void store(uint8_t* dst, __m256i containers) const {
    if constexpr (kPixel == 4) {
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst), containers);
    } else {
      const __m256i packed = _mm256_shuffle_epi8(containers, pick);
      _mm256_maskstore_epi32(reinterpret_cast<int*>(dst), keep,
                             _mm256_permutevar8x32_epi32(packed, join));
    }
  }

  __m256i pick, join, keep;
};

// The 4-byte containers at eight byte offsets, loaded one by one, which is
// faster than vpgatherdd.
KERNEL inline __m256i containersAt(const uint8_t* src, __m256i offsets) {
  alignas(32) int32_t at[8];
  _mm256_store_si256(reinterpret_cast<__m256i*>(at), offsets);
  int32_t c[8];
  for (int k = 0; k < 8; ++k) std::memcpy(&c[k], src + at[k], 4);
  return _mm256_setr_epi32(c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7]);
}

template <int kPixel>
KERNEL RowCursor pixelCursorGroups(uint8_t* dst, const uint8_t* src, const RowPlan& plan, int* done) {
  __m256i positions =
      _mm256_loadu_si256(reinterpret_cast<const __m256i*>(columnsOf<PixelCursorPlan>(plan).positions));
  __m256i fractions =
      _mm256_loadu_si256(reinterpret_cast<const __m256i*>(columnsOf<PixelCursorPlan>(plan).fractions));
  const __m256i lastBelowThreshold = _mm256_set1_epi32(plan.steps.threshold - 1);
  const __m256i lastBelowCarry = _mm256_set1_epi32(plan.dstWidth - columnsOf<PixelCursorPlan>(plan).groupFraction - 1);
  const __m256i width = _mm256_set1_epi32(plan.dstWidth);
  const __m256i whole = _mm256_set1_epi32(columnsOf<PixelCursorPlan>(plan).groupWhole);
  const __m256i fraction = _mm256_set1_epi32(columnsOf<PixelCursorPlan>(plan).groupFraction);
  const __m256i pixelBytes = _mm256_set1_epi32(kPixel);
  const PixelStore<kPixel> pixels;
  int i = 0;
  for (; i + 8 <= columnsOf<PixelCursorPlan>(plan).body; i += 8) {
    const __m256i averages = _mm256_cmpgt_epi32(fractions, lastBelowThreshold);
    const __m256i partners = _mm256_sub_epi32(positions, averages);
    const __m256i first = containersAt(src, _mm256_mullo_epi32(positions, pixelBytes));
    const __m256i second = containersAt(src, _mm256_mullo_epi32(partners, pixelBytes));
    pixels.store(dst + i * kPixel, avx2::floorMean(first, second));
    const __m256i carries = _mm256_cmpgt_epi32(fractions, lastBelowCarry);
    positions = _mm256_sub_epi32(_mm256_add_epi32(positions, whole), carries);
    fractions = _mm256_sub_epi32(_mm256_add_epi32(fractions, fraction),
                                 _mm256_and_si256(carries, width));
  }
  *done = i;
  return {_mm256_cvtsi256_si32(positions), _mm256_cvtsi256_si32(fractions)};
}

}  // namespace

template <int kChannels>
RowCursor scaleRowPixelCursorsAvx2(uint8_t* dst, const uint8_t* src, const RowPlan& plan, int* done) {
  return pixelCursorGroups<kChannels>(dst, src, plan, done);
}


template RowCursor scaleRowPixelCursorsAvx2<2>(uint8_t*, const uint8_t*, const RowPlan&, int*);
template RowCursor scaleRowPixelCursorsAvx2<3>(uint8_t*, const uint8_t*, const RowPlan&, int*);
template RowCursor scaleRowPixelCursorsAvx2<4>(uint8_t*, const uint8_t*, const RowPlan&, int*);
