/*
 * Averages a row into the accumulated one in place, rounding down. The reference loop works in int
 * and the fast path in bytes, with equal results. On x86-64 averageRowsFast picks the widest build
 * that the active SIMD level allows, at each call.
 */
#include "bresenham_scaler.h"
#include "row_kernels.h"
#include "simd_level.h"

void averageRowsReference(uint8_t* accumulated, const uint8_t* below,
                          int width) {
  for (int x = 0; x < width; ++x)
    accumulated[x] = static_cast<uint8_t>(averagePixels(accumulated[x], below[x]));
}

namespace {

// floor((a + b) / 2) without widening, so it vectorises to byte lanes.
inline void averageBytes(uint8_t* __restrict accumulated, const uint8_t* __restrict below,
                         int width) {
  for (int x = 0; x < width; ++x) {
    const uint8_t a = accumulated[x];
    const uint8_t b = below[x];
    // Shared bits count in full and differing bits by half, so no sum exceeds a byte: 7 and 4 give
    // 4 + (3 >> 1) = 5.
    accumulated[x] = static_cast<uint8_t>((a & b) + ((a ^ b) >> 1));
  }
}

#if defined(__x86_64__)
// The same loop vectorised for 32- and 64-byte registers.
__attribute__((target("avx2"))) void averageBytesAvx2(uint8_t* accumulated, const uint8_t* below,
                                                      int width) {
  averageBytes(accumulated, below, width);
}
// Byte lanes need avx512bw besides avx512f. Such a function may run only once the level check has
// chosen it.
__attribute__((target("avx512f,avx512bw"))) void averageBytesAvx512(uint8_t* accumulated,
                                                                    const uint8_t* below,
                                                                    int width) {
  averageBytes(accumulated, below, width);
}
#endif

}  // namespace

void averageRowsFast(uint8_t* __restrict accumulated,
                     const uint8_t* __restrict below, int width) {
#if defined(__x86_64__)
  switch (activeSimdLevel()) {
    case SimdLevel::Avx512:
      return averageBytesAvx512(accumulated, below, width);
    case SimdLevel::Avx2:
      return averageBytesAvx2(accumulated, below, width);
    // Lower levels share the plain loop below.
    default:
      break;
  }
#endif
  averageBytes(accumulated, below, width);
}
