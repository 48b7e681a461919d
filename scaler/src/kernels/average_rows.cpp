// The vertical averaging of two scaled rows, for either sample type, in
// place or into a third row: loops that the compiler vectorises, built once
// per register width.
#include "row_kernels.h"
#include "simd_level.h"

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

}  // namespace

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
