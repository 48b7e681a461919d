// The pixel functions of the C interface: one checked plane scaling each,
// whole, as a band or on several threads.
#include <new>

#include "banded_scaling.h"
#include "bresenham_scaler.h"
#include "scaling_checks.h"

namespace {

// The plan of the call, made on the stack (no heap for a small image), and
// run once: the same path as a plan of the caller's.
template <typename Sample>
int scalePixels(const PlaneScaling<Sample>& scaling, int firstRow, int endRow, int threads) {
  // Must come first: the plan is built from these sizes and channels, and the run trusts the band
  // and the buffers.
  if (const int refused = checkScalingRun(scaling, firstRow, endRow, threads)) return refused;
  try {
    // Planned for the whole image even when only a band is asked for; the band just selects which
    // destination rows of that plan are run.
    const PlaneWalk<Sample> plan(scaling.shape(), activeKernelsFor<Sample>(scaling.channels));
    // Inside the try as well, so memory that runs out during the run is reported like memory that
    // runs out while planning.
    return runPlaneWalk(plan, scaling.buffers(), firstRow, endRow, threads);
  } catch (const std::bad_alloc&) {
    // Turned into a code here because an exception must not travel into a C caller.
    return BRESENHAM_SCALER_ERROR_OUT_OF_MEMORY;
  }
}

}  // namespace

extern "C" {

// Scales destination rows firstRow up to, but not including, endRow. With dstHeight 100, the bands
// 0 to 50 and 50 to 100 cover the image once; 50 to 50 is an accepted empty band, while 50 to 101
// is refused.
int bresenhamScalePixelsRows(uint8_t* dst, ptrdiff_t dstStride, const uint8_t* src,
                             ptrdiff_t srcStride, int srcWidth, int srcHeight, int dstWidth,
                             int dstHeight, int channels, float midFactor, int firstRow,
                             int endRow) {
  return scalePixels<uint8_t>({dst, dstStride, src, srcStride, srcWidth, srcHeight, dstWidth,
                               dstHeight, channels, midFactor},
                              firstRow, endRow, 1);
}

// As the 8-bit function, with strides counted in 16-bit samples rather than bytes: 640 pixels of 3
// channels need a stride of at least 1920, which is 3840 bytes.
int bresenhamScalePixels16Rows(uint16_t* dst, ptrdiff_t dstStride, const uint16_t* src,
                               ptrdiff_t srcStride, int srcWidth, int srcHeight, int dstWidth,
                               int dstHeight, int channels, float midFactor, int firstRow,
                               int endRow) {
  return scalePixels<uint16_t>({dst, dstStride, src, srcStride, srcWidth, srcHeight, dstWidth,
                                dstHeight, channels, midFactor},
                               firstRow, endRow, 1);
}

// Takes no band: the threads share the whole image. A negative thread count is refused, while 0
// passes the checks and is handed on to runPlaneWalk.
int bresenhamScalePixelsThreaded(uint8_t* dst, ptrdiff_t dstStride, const uint8_t* src,
                                 ptrdiff_t srcStride, int srcWidth, int srcHeight, int dstWidth,
                                 int dstHeight, int channels, float midFactor, int threads) {
  // A dstHeight below 1 also makes the band 0 to dstHeight odd, but the size is checked before the
  // band, so the caller gets the size code.
  return scalePixels<uint8_t>({dst, dstStride, src, srcStride, srcWidth, srcHeight, dstWidth,
                               dstHeight, channels, midFactor},
                              0, dstHeight, threads);
}

int bresenhamScalePixels16Threaded(uint16_t* dst, ptrdiff_t dstStride, const uint16_t* src,
                                   ptrdiff_t srcStride, int srcWidth, int srcHeight,
                                   int dstWidth, int dstHeight, int channels, float midFactor,
                                   int threads) {
  return scalePixels<uint16_t>({dst, dstStride, src, srcStride, srcWidth, srcHeight, dstWidth,
                                dstHeight, channels, midFactor},
                               0, dstHeight, threads);
}

// The whole image is the band from 0 to dstHeight, run with a thread count of 1.
int bresenhamScalePixels(uint8_t* dst, ptrdiff_t dstStride, const uint8_t* src,
                         ptrdiff_t srcStride, int srcWidth, int srcHeight, int dstWidth,
                         int dstHeight, int channels, float midFactor) {
  return bresenhamScalePixelsRows(dst, dstStride, src, srcStride, srcWidth, srcHeight, dstWidth,
                                  dstHeight, channels, midFactor, 0, dstHeight);
}

int bresenhamScalePixels16(uint16_t* dst, ptrdiff_t dstStride, const uint16_t* src,
                           ptrdiff_t srcStride, int srcWidth, int srcHeight, int dstWidth,
                           int dstHeight, int channels, float midFactor) {
  return bresenhamScalePixels16Rows(dst, dstStride, src, srcStride, srcWidth, srcHeight,
                                    dstWidth, dstHeight, channels, midFactor, 0, dstHeight);
}

}  // extern "C"
