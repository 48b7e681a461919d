// The PixelCursors route of the pixel kernels, for x86 CPUs with AVX2: 8-bit
// pixels of 2 to 4 channels, by the cursor loop of vectors/pixel_cursors.inc
// over one 256-bit register of eight 32-bit lanes.
//
// A group's eight pixels, and their partners, come as the 4-byte containers
// at their byte offsets, a floor mean of bytes blends them, and a byte
// shuffle keeps the pixel's own bytes of each container. A container wider
// than its pixel reads a byte or two past it, which the route's body keeps
// in the row.
#include "avx2_common.h"
#include "row_kernels.h"

namespace {

#define KERNEL AVX2
#define VECTOR_FN KERNEL inline

// Eight cursors in the 32-bit lanes of one register.
struct CursorLanes {
  using L = __m256i;
  VECTOR_FN static L splat(int value) { return _mm256_set1_epi32(value); }
  VECTOR_FN static L load(const int32_t* values) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(values));
  }
  VECTOR_FN static L add(L a, L b) { return _mm256_add_epi32(a, b); }
  VECTOR_FN static L sub(L a, L b) { return _mm256_sub_epi32(a, b); }
  VECTOR_FN static L greater(L a, L b) { return _mm256_cmpgt_epi32(a, b); }
  VECTOR_FN static L bitAnd(L a, L b) { return _mm256_and_si256(a, b); }
  VECTOR_FN static int first(L lanes) { return _mm256_cvtsi256_si32(lanes); }
};

// The 4-byte containers at eight byte offsets, loaded one by one, which is
// faster than vpgatherdd.
VECTOR_FN __m256i containersAt(const uint8_t* src, __m256i offsets) {
  alignas(32) int32_t at[8];
  _mm256_store_si256(reinterpret_cast<__m256i*>(at), offsets);
  int32_t c[8];
  for (int k = 0; k < 8; ++k) std::memcpy(&c[k], src + at[k], 4);
  return _mm256_setr_epi32(c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7]);
}

// The containers of a group's pixels and partners, their floor mean, and a
// store of the first kPixel bytes of each of its 8 containers: a shuffle
// packs them at the bottom of each half, a permutation joins the halves, a
// masked store writes exactly them.
template <int kPixel>
struct PixelGroup {
  static constexpr int kPerHalf = 4;
  static constexpr int kHalfDwords = kPerHalf * kPixel / 4;  // 2 (2-byte), 3 (3-byte)

  KERNEL explicit PixelGroup(const RowPlan&) {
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

  VECTOR_FN bool scale(uint8_t* dst, const uint8_t* src, __m256i positions,
                       __m256i partners) const {
    const __m256i first = containersAt(src, _mm256_mullo_epi32(positions, pixelBytes));
    const __m256i second = containersAt(src, _mm256_mullo_epi32(partners, pixelBytes));
    const __m256i containers = avx2::floorAverage(first, second);
    if constexpr (kPixel == 4) {
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst), containers);
    } else {
      const __m256i packed = _mm256_shuffle_epi8(containers, pick);
      _mm256_maskstore_epi32(reinterpret_cast<int*>(dst), keep,
                             _mm256_permutevar8x32_epi32(packed, join));
    }
    return true;
  }

  const __m256i pixelBytes = _mm256_set1_epi32(kPixel);
  __m256i pick, join, keep;
};

#include "pixel_cursors.inc"

}  // namespace

template <int kChannels>
RowCursor scaleRowPixelCursorsAvx2(uint8_t* dst, const uint8_t* src, const RowPlan& plan, int* done) {
  return pixelCursorGroups<kChannels>(dst, src, plan, done);
}

template RowCursor scaleRowPixelCursorsAvx2<2>(uint8_t*, const uint8_t*, const RowPlan&, int*);
template RowCursor scaleRowPixelCursorsAvx2<3>(uint8_t*, const uint8_t*, const RowPlan&, int*);
template RowCursor scaleRowPixelCursorsAvx2<4>(uint8_t*, const uint8_t*, const RowPlan&, int*);
