// The Shuffles route and the halving of the SSSE3 level.
#include <immintrin.h>

#include <cstring>

#include "row_kernels.h"

namespace ssse3 {
#define VECTOR_FN __attribute__((target("ssse3"))) inline
#include "vector_x86_128.inc"
#include "shuffle_groups.inc"
#undef VECTOR_FN
}  // namespace ssse3

const RouteKernels kShufflesSsse3 = {ssse3::scaleRowShuffles, ssse3::scaleRowPairShuffles};

// Halving keeps the even bytes: 16 samples from 32 by masking and packing.
int pickEverySecondSse2(uint8_t* dst, const uint8_t* src, int count) {
  int i = 0;
  const __m128i evenBytes = _mm_set1_epi16(0x00FF);
  for (; i + 16 <= count; i += 16) {
    const __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 2 * i));
    const __m128i second = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 2 * i + 16));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i),
                     _mm_packus_epi16(_mm_and_si128(first, evenBytes),
                                      _mm_and_si128(second, evenBytes)));
  }
  return i;
}
