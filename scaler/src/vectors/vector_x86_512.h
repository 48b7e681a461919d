// The vector layer of x86 at 64 bytes, for the AVX-512 kernels: the target
// they are built for, masks of a register's first bytes, loads that stop at
// a row's end, the floor mean and the store of a packed chunk.
#pragma once

#if defined(__x86_64__)

#include <immintrin.h>

#include <cstddef>
#include <cstdint>

// GCC 12's AVX-512 conversion and insert intrinsics start from an
// "undefined" register, which -Wuninitialized takes for a real read.
#pragma GCC diagnostic ignored "-Wuninitialized"
#if !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#define AVX512 __attribute__((target("avx512f,avx512bw,avx512vl,avx512vbmi,avx512vbmi2")))

namespace avx512 {

inline __mmask64 firstBytes(std::ptrdiff_t count) {
  return count >= 64 ? ~__mmask64{0} : count <= 0 ? 0 : (__mmask64{1} << count) - 1;
}

// 64 bytes at `at`, of which only the first `left` are read (the rest 0).
AVX512 inline __m512i loadInRow(const uint8_t* at, std::ptrdiff_t left) {
  return left >= 64 ? _mm512_loadu_si512(at) : _mm512_maskz_loadu_epi8(firstBytes(left), at);
}

// The floor mean of samples of the given type, 64 bytes at a time:
// avg_epu rounds up, so the odd sums' half is taken back.
template <typename Sample = uint8_t>
AVX512 inline __m512i floorMean(__m512i a, __m512i b) {
  const __m512i odd = _mm512_xor_si512(a, b);
  if constexpr (sizeof(Sample) == 1)
    return _mm512_sub_epi8(_mm512_avg_epu8(a, b), _mm512_and_si512(odd, _mm512_set1_epi8(1)));
  else
    return _mm512_sub_epi16(_mm512_avg_epu16(a, b), _mm512_and_si512(odd, _mm512_set1_epi16(1)));
}

// Stores the first `count` bytes of `packed` at dst + at, in a row of
// `rowBytes` bytes: whole 64 bytes where the row has room (the next chunk
// overwrites the excess), masked near its end.
AVX512 inline void storePacked(uint8_t* dst, std::ptrdiff_t at, std::ptrdiff_t rowBytes, int count,
                               __m512i packed) {
  if (at + 64 <= rowBytes)
    _mm512_storeu_si512(dst + at, packed);
  else
    _mm512_mask_storeu_epi8(dst + at, firstBytes(count), packed);
}

}  // namespace avx512

#endif
