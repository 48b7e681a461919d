/*
 * Decides whether a scaling may start, by tests that lean on the ones before them: row lengths
 * need positive widths and channels, and the address space test needs a height of at least 1.
 * Strides and row lengths are compared in samples, in 64 unsigned bits. A run is checked as a
 * plane first, then for its band and thread count.
 */
#include "scaling_checks.h"

#include <cstdint>

#include "bresenham_scaler.h"

namespace {

// |stride| without overflow at PTRDIFF_MIN.
std::uint64_t magnitude(std::ptrdiff_t stride) {
  // Unsigned wrap-around does the negation: -5 becomes 2^64 - 5, and 0 minus that is 5.
  return stride < 0 ? 0 - static_cast<std::uint64_t>(stride) : static_cast<std::uint64_t>(stride);
}

// Whether rows of rowSamples, `height` of them `stride` apart, span no
// more bytes than a ptrdiff_t counts. By an overflow-checked product, not
// a division, which shows in a small image's call.
template <typename Sample>
bool fitsAddressSpace(std::ptrdiff_t stride, std::uint64_t rowSamples, int height) {
  constexpr std::uint64_t limit = static_cast<std::uint64_t>(PTRDIFF_MAX) / sizeof(Sample);
  // Keeps limit - rowSamples below from wrapping past zero.
  if (rowSamples > limit) return false;
  std::uint64_t span;
  // The last row adds only its samples, not a full stride, hence height - 1. Stride 10, 3 rows of
  // 8: the span is 20, and 28 samples in all must fit.
  if (__builtin_mul_overflow(magnitude(stride), static_cast<std::uint64_t>(height - 1), &span))
    return false;
  return span <= limit - rowSamples;
}

}  // namespace

template <typename Sample>
int checkPlaneScaling(const PlaneScaling<Sample>& s) {
  if (s.dst == nullptr || s.src == nullptr) return BRESENHAM_SCALER_ERROR_NULL_POINTER;
  if (s.srcWidth < 1 || s.srcHeight < 1 || s.dstWidth < 1 || s.dstHeight < 1)
    return BRESENHAM_SCALER_ERROR_SIZE;
  if (s.channels < 1 || s.channels > 4) return BRESENHAM_SCALER_ERROR_CHANNELS;
  // Widened before multiplying: 2^30 pixels of 4 channels would overflow an int.
  const std::uint64_t srcRow = static_cast<std::uint64_t>(s.srcWidth) * s.channels;
  const std::uint64_t dstRow = static_cast<std::uint64_t>(s.dstWidth) * s.channels;
  // Compared by magnitude, so a negative stride passes if its rows do not overlap.
  if (magnitude(s.srcStride) < srcRow || magnitude(s.dstStride) < dstRow)
    return BRESENHAM_SCALER_ERROR_STRIDE;
  if (!fitsAddressSpace<Sample>(s.srcStride, srcRow, s.srcHeight) ||
      !fitsAddressSpace<Sample>(s.dstStride, dstRow, s.dstHeight))
    return BRESENHAM_SCALER_ERROR_TOO_LARGE;
  return BRESENHAM_SCALER_OK;
}

template <typename Sample>
int checkScalingRun(const PlaneScaling<Sample>& scaling, int firstRow, int endRow, int threads) {
  if (const int refused = checkPlaneScaling(scaling)) return refused;
  if (!isBandOf(firstRow, endRow, scaling.dstHeight)) return BRESENHAM_SCALER_ERROR_BAND;
  if (threads < 0) return BRESENHAM_SCALER_ERROR_THREADS;
  return BRESENHAM_SCALER_OK;
}

// The templates are defined in this source, so each sample type in use needs its instantiation
// here to link.
template int checkPlaneScaling(const PlaneScaling<uint8_t>&);
template int checkPlaneScaling(const PlaneScaling<uint16_t>&);
template int checkScalingRun(const PlaneScaling<uint8_t>&, int, int, int);
template int checkScalingRun(const PlaneScaling<uint16_t>&, int, int, int);
