// The vector layer of x86 at 32 bytes, for the AVX2 kernels: the target
// they are built for, the 16-byte layer in VEX form, the floor mean and loads and stores that stop at a
// row's end. These are the AVX2 forms of vector_x86_512.h's helpers, under
// the same names: AVX2 has no byte masks, so the first bytes of a register
// go through a buffer on the stack.
#pragma once

#if defined(__x86_64__) || defined(__i386__)

#include <immintrin.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

#define AVX2 __attribute__((target("avx2")))

namespace avx2 {

// The 16-byte layer in its VEX form, beside the 32-byte operations.
#define VECTOR_FN AVX2 inline
#include "vector_x86_128.inc"
#undef VECTOR_FN

// floor((a + b) / 2) per sample, 32 bytes at a time, as at 16.
template <typename Sample = uint8_t>
AVX2 inline __m256i floorMean(__m256i a, __m256i b) {
  const __m256i odd = _mm256_xor_si256(a, b);
  if constexpr (sizeof(Sample) == 1)
    return _mm256_sub_epi8(_mm256_avg_epu8(a, b), _mm256_and_si256(odd, _mm256_set1_epi8(1)));
  else
    return _mm256_sub_epi16(_mm256_avg_epu16(a, b), _mm256_and_si256(odd, _mm256_set1_epi16(1)));
}

// kBytes bytes at `at` by Memory::load, of which only the first `left`
// (fewer than kBytes) are read, the rest 0.
template <typename Memory, int kBytes>
AVX2 inline auto loadInRow(const uint8_t* at, std::ptrdiff_t left) {
  alignas(32) uint8_t bytes[kBytes] = {};
  std::memcpy(bytes, at, static_cast<std::size_t>(left));
  return Memory::load(bytes);
}

// Stores the first `count` (fewer than kBytes) of the kBytes bytes that
// Memory::store writes.
template <typename Memory, int kBytes, typename Register>
AVX2 inline void storeFirst(uint8_t* at, std::ptrdiff_t count, Register pixels) {
  alignas(32) uint8_t bytes[kBytes];
  Memory::store(bytes, pixels);
  std::memcpy(at, bytes, static_cast<std::size_t>(count));
}

}  // namespace avx2

#endif
