// The vertical averaging of two scaled rows, for either sample type, in
// place or into a third row: loops that the compiler vectorises, built once
// per register width, and the mean streamed out to a destination row; each
// level's set of them, which the route table's means rows choose from.
#include <algorithm>
#include <cstring>

#include "row_kernels.h"
#include "route_table.h"
#include "simd_level.h"
#include "streaming_copy.h"

#if SCALER_HAS_X86
#include <immintrin.h>

#include "vector_x86_256.h"
#endif

namespace {

// floor((a + b) / 2) without widening, so it vectorises to lanes of the
// sample's own width.
template <typename Sample>
inline void averageSamples(Sample* __restrict accumulated, const Sample* __restrict below,
                           std::ptrdiff_t count) {
  // The result replaces accumulated. The two rows must not overlap, as __restrict promises the
  // compiler; a count of 0 does nothing.
  for (std::ptrdiff_t x = 0; x < count; ++x) {
    const Sample a = accumulated[x];
    const Sample b = below[x];
    // The bits both samples share, plus half of the bits that differ: for 7 and 4 that is 4 + (3
    // >> 1) = 5, the floor of 5.5. No step exceeds the larger sample, so 255 and 255 give 255
    // without a ninth bit.
    accumulated[x] = static_cast<Sample>((a & b) + ((a ^ b) >> 1));
  }
}

// The same mean into a third row, which leaves both inputs as they were. out may not overlap
// either of them.
template <typename Sample>
inline void averageSamplesInto(Sample* __restrict out, const Sample* __restrict upper,
                               const Sample* __restrict lower, std::ptrdiff_t count) {
  for (std::ptrdiff_t x = 0; x < count; ++x) {
    const Sample a = upper[x];
    const Sample b = lower[x];
    out[x] = static_cast<Sample>((a & b) + ((a ^ b) >> 1));
  }
}

#if SCALER_HAS_X86
// The same loops vectorised for 32- and 64-byte registers.
template <typename Sample>
__attribute__((target("avx2"))) void averageSamplesAvx2(Sample* accumulated, const Sample* below,
                                                        std::ptrdiff_t count) {
  // The plain loop is inlined here and so compiled with this function's target, which lets the
  // compiler use 32-byte registers. It may run only on a CPU with AVX2, so it is reached through
  // the table of a matching level.
  averageSamples(accumulated, below, count);
}
template <typename Sample>
__attribute__((target("avx512f,avx512bw"))) void averageSamplesAvx512(Sample* accumulated,
                                                                      const Sample* below,
                                                                      std::ptrdiff_t count) {
  // The target names avx512bw as well because AVX-512F alone has no arithmetic on 8- and 16-bit
  // lanes.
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

#if SCALER_HAS_X86
// The streamed mean of each x86 level's registers: 32 bytes at the AVX2
// level (and AVX-512's), 16 at the SSSE3 level.
namespace meansAvx2 {
// The helpers and the included code need the AVX2 target on each function, or the intrinsics could
// not be inlined into them. The macro is undefined after the include so that the next namespace
// can set its own.
#define VECTOR_FN __attribute__((target("avx2"))) inline
using Register = __m256i;
// Loads and plain stores take any address; streamRegister does not.
VECTOR_FN Register loadRegister(const void* at) {
  return _mm256_loadu_si256(static_cast<const __m256i*>(at));
}
VECTOR_FN void storeRegister(void* at, Register r) { _mm256_storeu_si256(static_cast<__m256i*>(at), r); }
// Writes around the cache and needs an address that is a multiple of 32; any other faults.
VECTOR_FN void streamRegister(void* at, Register r) { _mm256_stream_si256(static_cast<__m256i*>(at), r); }
using ::avx2::floorMean;
// Gives the in-place average one name in both namespaces, so that the same included source can be
// built for either register width.
template <typename Sample>
VECTOR_FN void averageSamplesHere(Sample* accumulated, const Sample* below, std::ptrdiff_t count) {
  averageSamplesAvx2(accumulated, below, count);
}
#include "streamed_mean.inc"
#undef VECTOR_FN
}  // namespace meansAvx2

namespace meansSse2 {
// No target attribute: these functions use only the instruction set the build already assumes.
#define VECTOR_FN inline
using Register = __m128i;
VECTOR_FN Register loadRegister(const void* at) {
  return _mm_loadu_si128(static_cast<const __m128i*>(at));
}
VECTOR_FN void storeRegister(void* at, Register r) { _mm_storeu_si128(static_cast<__m128i*>(at), r); }
// As above, but for 16-byte registers, so a multiple of 16 is enough.
VECTOR_FN void streamRegister(void* at, Register r) { _mm_stream_si128(static_cast<__m128i*>(at), r); }
#include "vector_x86_128.inc"
template <typename Sample>
VECTOR_FN void averageSamplesHere(Sample* accumulated, const Sample* below, std::ptrdiff_t count) {
  averageSamples(accumulated, below, count);
}
#include "streamed_mean.inc"
#undef VECTOR_FN
}  // namespace meansSse2
#endif

}  // namespace

// The entries go by position, 8-bit before 16-bit in each pair. The three null ones are the
// streamed means and the streaming copy, which this level lacks: streamedMean answers false on a
// null kernel, and other users of the table must test for it too.
const MeanKernels kMeansPortable = {averageSamples<uint8_t>,     averageSamples<uint16_t>,
                                    averageSamplesInto<uint8_t>, averageSamplesInto<uint16_t>,
                                    nullptr,                     nullptr,
                                    nullptr};
#if SCALER_HAS_X86
// The averages are the portable loops; only the streamed means and the copy are added, on 16-byte
// registers.
const MeanKernels kMeansSsse3 = {averageSamples<uint8_t>,         averageSamples<uint16_t>,
                                 averageSamplesInto<uint8_t>,     averageSamplesInto<uint16_t>,
                                 meansSse2::averageRowsStreamed<uint8_t>, meansSse2::averageRowsStreamed<uint16_t>,
                                 streamingCopySse2};
const MeanKernels kMeansAvx2 = {averageSamplesAvx2<uint8_t>,     averageSamplesAvx2<uint16_t>,
                                averageSamplesIntoAvx2<uint8_t>, averageSamplesIntoAvx2<uint16_t>,
                                meansAvx2::averageRowsStreamed<uint8_t>, meansAvx2::averageRowsStreamed<uint16_t>,
                                streamingCopyAvx2};
// Has its own averages for the wider registers but borrows the streamed means and the copy from
// AVX2, so those still work on 32 bytes at a time.
const MeanKernels kMeansAvx512 = {averageSamplesAvx512<uint8_t>,     averageSamplesAvx512<uint16_t>,
                                  averageSamplesIntoAvx512<uint8_t>, averageSamplesIntoAvx512<uint16_t>,
                                  meansAvx2::averageRowsStreamed<uint8_t>, meansAvx2::averageRowsStreamed<uint16_t>,
                                  streamingCopyAvx2};
#endif

namespace {

// Rows of samples off their own alignment never reach a line boundary.
template <typename Sample>
bool streamedMean(void (*kernel)(Sample*, Sample*, const Sample*, std::ptrdiff_t), Sample* out,
                  Sample* accumulated, const Sample* below, std::ptrdiff_t count) {
  // Refuses before anything is written, so the caller can still average the usual way. A 16-bit
  // row at an odd address stays odd however many samples it advances, and so never meets a
  // multiple of 16 or 32. For 8-bit rows the remainder is always 0, and only a missing kernel
  // refuses.
  if (kernel == nullptr || reinterpret_cast<std::uintptr_t>(out) % sizeof(Sample) != 0)
    return false;
  // The kernel receives accumulated as writable, so its contents should not be relied on after a
  // true result.
  kernel(out, accumulated, below, count);
  return true;
}

}  // namespace

// Returns whether out was written. On false nothing has been done, and the caller has to make the
// mean another way, such as with averageRowsIntoFast.
bool averageRowsStreamedFast(uint8_t* out, uint8_t* accumulated, const uint8_t* below,
                             std::ptrdiff_t count) {
  // The level is asked for on each call, and the overload's sample type picks the field.
  return streamedMean(meanKernelsFor(activeSimdLevel()).streamed8, out, accumulated, below, count);
}

bool averageRowsStreamedFast(uint16_t* out, uint16_t* accumulated, const uint16_t* below,
                             std::ptrdiff_t count) {
  return streamedMean(meanKernelsFor(activeSimdLevel()).streamed16, out, accumulated, below,
                      count);
}

// Averages in place at the active level: afterwards accumulated holds the means and below is
// unchanged.
void averageRowsFast(uint8_t* accumulated, const uint8_t* below, std::ptrdiff_t count) {
  meanKernelsFor(activeSimdLevel()).average8(accumulated, below, count);
}

void averageRowsFast(uint16_t* accumulated, const uint16_t* below, std::ptrdiff_t count) {
  meanKernelsFor(activeSimdLevel()).average16(accumulated, below, count);
}

// For callers that need both input rows again: the means go to out alone.
void averageRowsIntoFast(uint8_t* out, const uint8_t* upper, const uint8_t* lower,
                         std::ptrdiff_t count) {
  meanKernelsFor(activeSimdLevel()).averageInto8(out, upper, lower, count);
}

void averageRowsIntoFast(uint16_t* out, const uint16_t* upper, const uint16_t* lower,
                         std::ptrdiff_t count) {
  meanKernelsFor(activeSimdLevel()).averageInto16(out, upper, lower, count);
}
