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

namespace {

// Halving keeps the even bytes: 16 samples from 32 by masking and packing.
inline void pickEverySecond16(uint8_t* dst, const uint8_t* src) {
  const __m128i evenBytes = _mm_set1_epi16(0x00FF);
  const __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src));
  const __m128i second = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 16));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(dst),
                   _mm_packus_epi16(_mm_and_si128(first, evenBytes),
                                    _mm_and_si128(second, evenBytes)));
}

// A row of 16 samples or more: the blocks before the last, then the last
// one, whole or overlapping the one before it.
inline void halveRowBody(uint8_t* dst, const uint8_t* src, int count) {
  const int last = count - 16;
  for (int i = 0; i < last; i += 16) pickEverySecond16(dst + i, src + 2 * i);
  pickEverySecond16(dst + last, src + 2 * last);
}

}  // namespace

int pickEverySecondSse2(uint8_t* dst, const uint8_t* src, int count) {
  int i = 0;
  for (; i + 16 <= count; i += 16) pickEverySecond16(dst + i, src + 2 * i);
  return i;
}

void halveRowSse2(uint8_t* dst, const uint8_t* src, const RowPlan& plan) {
  halveRowBody(dst, src, plan.steps.bodyLength);
}

void halveRowsSse2(uint8_t* dst, std::ptrdiff_t dstStride, const uint8_t* src,
                   std::ptrdiff_t srcStep, int rows, const RowPlan& plan) {
  for (int y = 0; y < rows; ++y)
    halveRowBody(dst + y * dstStride, src + y * srcStep, plan.steps.bodyLength);
}
