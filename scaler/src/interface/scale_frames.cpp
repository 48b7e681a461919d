// The frame functions of the C interface: a frame is its planes, each
// scaled by the pixel path, all checked and made ready before any is
// written.
#include "banded_scaling.h"
#include "bresenham_scaler.h"
#include "scaling_checks.h"

namespace {

// libyuv's chroma size, without overflow at INT_MAX.
int halfRoundedUp(int length) { return length / 2 + length % 2; }

// Scales all planes of a frame or none: the first loop checks every plane, and only then does
// runScalings get the jobs. The first plane that fails decides the code returned.
template <int kPlanes>
int scaleFrame(const PlaneScaling<uint8_t> (&planes)[kPlanes]) {
  ScalingJob<uint8_t> jobs[kPlanes];
  for (int i = 0; i < kPlanes; ++i) {
    // Returning here leaves even the planes that already passed unwritten.
    if (const int refused = checkPlaneScaling(planes[i])) return refused;
    // Each plane runs whole, from row 0 to its own dstHeight, which for chroma is the halved
    // height.
    jobs[i] = {planes[i], 0, planes[i].dstHeight, 1};
  }
  return runScalings(jobs, kPlanes);
}

}  // namespace

extern "C" {

int bresenhamScaleI420(uint8_t* dstY, ptrdiff_t dstStrideY, uint8_t* dstU, ptrdiff_t dstStrideU,
                       uint8_t* dstV, ptrdiff_t dstStrideV, const uint8_t* srcY,
                       ptrdiff_t srcStrideY, const uint8_t* srcU, ptrdiff_t srcStrideU,
                       const uint8_t* srcV, ptrdiff_t srcStrideV, int srcWidth, int srcHeight,
                       int dstWidth, int dstHeight, float midFactor) {
  // Odd sizes keep their last column and row in chroma: a 5 by 3 frame has 3 by 2 chroma samples.
  // A size of 0 or less stays below 1 and is still refused as a size.
  const int srcHalfWidth = halfRoundedUp(srcWidth), srcHalfHeight = halfRoundedUp(srcHeight);
  const int dstHalfWidth = halfRoundedUp(dstWidth), dstHalfHeight = halfRoundedUp(dstHeight);
  return scaleFrame<3>({
      {dstY, dstStrideY, srcY, srcStrideY, srcWidth, srcHeight, dstWidth, dstHeight, 1, midFactor},
      {dstU, dstStrideU, srcU, srcStrideU, srcHalfWidth, srcHalfHeight, dstHalfWidth,
       dstHalfHeight, 1, midFactor},
      {dstV, dstStrideV, srcV, srcStrideV, srcHalfWidth, srcHalfHeight, dstHalfWidth,
       dstHalfHeight, 1, midFactor},
  });
}

// The chroma plane is one plane of 2 channels, so U and V samples are scaled side by side and
// never mixed. Its strides count samples, not pairs: a frame 5 wide has 3 pairs a row and needs a
// stride of at least 6.
int bresenhamScaleNV12(uint8_t* dstY, ptrdiff_t dstStrideY, uint8_t* dstUV, ptrdiff_t dstStrideUV,
                       const uint8_t* srcY, ptrdiff_t srcStrideY, const uint8_t* srcUV,
                       ptrdiff_t srcStrideUV, int srcWidth, int srcHeight, int dstWidth,
                       int dstHeight, float midFactor) {
  return scaleFrame<2>({
      {dstY, dstStrideY, srcY, srcStrideY, srcWidth, srcHeight, dstWidth, dstHeight, 1, midFactor},
      {dstUV, dstStrideUV, srcUV, srcStrideUV, halfRoundedUp(srcWidth), halfRoundedUp(srcHeight),
       halfRoundedUp(dstWidth), halfRoundedUp(dstHeight), 2, midFactor},
  });
}

}  // extern "C"
