// The vertical averaging of two scaled rows, for either sample type, in
// place or into a third row: loops that the compiler vectorises, built once
// per register width.
#include <algorithm>
#include <cstring>

#include "row_kernels.h"
#include "simd_level.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

// floor((a + b) / 2) without widening, so it vectorises to lanes of the
// sample's own width.
template <typename Sample>
inline void averageSamples(Sample* __restrict accumulated, const Sample* __restrict below,
                           std::ptrdiff_t count) {
  for (std::ptrdiff_t x = 0; x < count; ++x) {
    const Sample a = accumulated[x];
    const Sample b = below[x];
    accumulated[x] = static_cast<Sample>((a & b) + ((a ^ b) >> 1));
  }
}

template <typename Sample>
inline void averageSamplesInto(Sample* __restrict out, const Sample* __restrict upper,
                               const Sample* __restrict lower, std::ptrdiff_t count) {
  for (std::ptrdiff_t x = 0; x < count; ++x) {
    const Sample a = upper[x];
    const Sample b = lower[x];
    out[x] = static_cast<Sample>((a & b) + ((a ^ b) >> 1));
  }
}

#if defined(__x86_64__)
// The same loops vectorised for 32- and 64-byte registers.
template <typename Sample>
__attribute__((target("avx2"))) void averageSamplesAvx2(Sample* accumulated, const Sample* below,
                                                        std::ptrdiff_t count) {
  averageSamples(accumulated, below, count);
}
template <typename Sample>
__attribute__((target("avx512f,avx512bw"))) void averageSamplesAvx512(Sample* accumulated,
                                                                      const Sample* below,
                                                                      std::ptrdiff_t count) {
  averageSamples(accumulated, below, count);
}
template <typename Sample>
__attribute__((target("avx2"))) void averageSamplesIntoAvx2(Sample* out, const Sample* upper,
                                                            const Sample* lower,
                                                            std::ptrdiff_t count) {
  averageSamplesInto(out, upper, lower, count);
}
template <typename Sample>
__attribute__((target("avx512f,avx512bw"))) void averageSamplesIntoAvx512(Sample* out,
                                                                          const Sample* upper,
                                                                          const Sample* lower,
                                                                          std::ptrdiff_t count) {
  averageSamplesInto(out, upper, lower, count);
}
#endif

template <typename Sample>
void averageIntoByLevel(Sample* out, const Sample* upper, const Sample* lower,
                        std::ptrdiff_t count) {
#if defined(__x86_64__)
  switch (activeSimdLevel()) {
    case SimdLevel::Avx512:
      return averageSamplesIntoAvx512(out, upper, lower, count);
    case SimdLevel::Avx2:
      return averageSamplesIntoAvx2(out, upper, lower, count);
    default:
      break;
  }
#endif
  averageSamplesInto(out, upper, lower, count);
}

template <typename Sample>
void averageByLevel(Sample* __restrict accumulated, const Sample* __restrict below, std::ptrdiff_t count) {
#if defined(__x86_64__)
  switch (activeSimdLevel()) {
    case SimdLevel::Avx512:
      return averageSamplesAvx512(accumulated, below, count);
    case SimdLevel::Avx2:
      return averageSamplesAvx2(accumulated, below, count);
    default:
      break;
  }
#endif
  averageSamples(accumulated, below, count);
}

#if defined(__x86_64__)
// The streamed mean of each x86 level's registers: 32 bytes at the AVX2
// level (and AVX-512's), 16 at the SSSE3 level.
namespace avx2 {
#define VECTOR_FN __attribute__((target("avx2"))) inline
using Register = __m256i;
VECTOR_FN Register loadRegister(const void* at) {
  return _mm256_loadu_si256(static_cast<const __m256i*>(at));
}
VECTOR_FN void storeRegister(void* at, Register r) { _mm256_storeu_si256(static_cast<__m256i*>(at), r); }
VECTOR_FN void streamRegister(void* at, Register r) { _mm256_stream_si256(static_cast<__m256i*>(at), r); }
// floor((a + b) / 2) of each lane: the rounded-up mean less the odd bit.
template <typename Sample>
VECTOR_FN Register floorMeanOf(Register a, Register b) {
  const Register odd = _mm256_xor_si256(a, b);
  if constexpr (sizeof(Sample) == 1)
    return _mm256_sub_epi8(_mm256_avg_epu8(a, b), _mm256_and_si256(odd, _mm256_set1_epi8(1)));
  else
    return _mm256_sub_epi16(_mm256_avg_epu16(a, b), _mm256_and_si256(odd, _mm256_set1_epi16(1)));
}
template <typename Sample>
VECTOR_FN void averageSamplesHere(Sample* accumulated, const Sample* below, std::ptrdiff_t count) {
  averageSamplesAvx2(accumulated, below, count);
}
#include "streamed_mean.inc"
#undef VECTOR_FN
}  // namespace avx2

namespace sse2 {
#define VECTOR_FN inline
using Register = __m128i;
VECTOR_FN Register loadRegister(const void* at) {
  return _mm_loadu_si128(static_cast<const __m128i*>(at));
}
VECTOR_FN void storeRegister(void* at, Register r) { _mm_storeu_si128(static_cast<__m128i*>(at), r); }
VECTOR_FN void streamRegister(void* at, Register r) { _mm_stream_si128(static_cast<__m128i*>(at), r); }
template <typename Sample>
VECTOR_FN Register floorMeanOf(Register a, Register b) {
  const Register odd = _mm_xor_si128(a, b);
  if constexpr (sizeof(Sample) == 1)
    return _mm_sub_epi8(_mm_avg_epu8(a, b), _mm_and_si128(odd, _mm_set1_epi8(1)));
  else
    return _mm_sub_epi16(_mm_avg_epu16(a, b), _mm_and_si128(odd, _mm_set1_epi16(1)));
}
template <typename Sample>
VECTOR_FN void averageSamplesHere(Sample* accumulated, const Sample* below, std::ptrdiff_t count) {
  averageSamples(accumulated, below, count);
}
#include "streamed_mean.inc"
#undef VECTOR_FN
}  // namespace sse2
#endif

template <typename Sample>
bool averageRowsStreamedByLevel(Sample* out, Sample* accumulated, const Sample* below,
                                std::ptrdiff_t count) {
#if defined(__x86_64__)
  // Rows of samples off their own alignment never reach a line boundary.
  if (reinterpret_cast<std::uintptr_t>(out) % sizeof(Sample) != 0) return false;
  switch (activeSimdLevel()) {
    case SimdLevel::Avx512:
    case SimdLevel::Avx2:
      avx2::averageRowsStreamed(out, accumulated, below, count);
      return true;
    case SimdLevel::Ssse3:
      sse2::averageRowsStreamed(out, accumulated, below, count);
      return true;
    default:
      return false;
  }
#else
  (void)out, (void)accumulated, (void)below, (void)count;
#endif
  return false;
}

}  // namespace

bool averageRowsStreamedFast(uint8_t* out, uint8_t* accumulated, const uint8_t* below,
                             std::ptrdiff_t count) {
  return averageRowsStreamedByLevel(out, accumulated, below, count);
}

bool averageRowsStreamedFast(uint16_t* out, uint16_t* accumulated, const uint16_t* below,
                             std::ptrdiff_t count) {
  return averageRowsStreamedByLevel(out, accumulated, below, count);
}

void averageRowsFast(uint8_t* accumulated, const uint8_t* below, std::ptrdiff_t count) {
  averageByLevel(accumulated, below, count);
}

void averageRowsFast(uint16_t* accumulated, const uint16_t* below, std::ptrdiff_t count) {
  averageByLevel(accumulated, below, count);
}

void averageRowsIntoFast(uint8_t* out, const uint8_t* upper, const uint8_t* lower,
                         std::ptrdiff_t count) {
  averageIntoByLevel(out, upper, lower, count);
}

void averageRowsIntoFast(uint16_t* out, const uint16_t* upper, const uint16_t* lower,
                         std::ptrdiff_t count) {
  averageIntoByLevel(out, upper, lower, count);
}
