// Fast row kernel: the same output as scaleRowReference, by cheaper routes.
//
// - Equal widths are a copy; a shrink by a whole factor that never averages
//   is a strided pick.
// - Otherwise several independent walkers, each covering every kLanes-th
//   destination sample, break the carry chain of a single fraction so that
//   the CPU can overlap their steps. Averaging is branch-free:
//   averagePixels(a, a) == a, so the second sample is read at position
//   + (fraction >= threshold), which is inside the row whenever it is 1.
#include <cstddef>
#include <cstring>

#include "row_kernels.h"

namespace {

constexpr int kLanes = 4;

struct Walker {
  std::ptrdiff_t position;  // index of the source sample under the cursor
  int fraction;
};

// The walker that stands before destination sample `index`: the quotient
// and remainder of index * srcWidth / dstWidth, computed once per call.
Walker walkerAt(int index, int srcWidth, int dstWidth) {
  const long long scaled = static_cast<long long>(index) * srcWidth;
  return {static_cast<std::ptrdiff_t>(scaled / dstWidth),
          static_cast<int>(scaled % dstWidth)};
}

inline uint8_t blendedSample(const uint8_t* src, const Walker& walker,
                             int threshold) {
  const std::ptrdiff_t next = walker.position + (walker.fraction >= threshold);
  return static_cast<uint8_t>((src[walker.position] + src[next]) >> 1);
}

// Advances by a step of `whole` samples plus `fraction`/dstWidth; carryAt is
// dstWidth - fraction, so the sum never overflows.
inline void advance(Walker& walker, std::ptrdiff_t whole, int fraction,
                    int carryAt) {
  walker.position += whole;
  if (walker.fraction >= carryAt) {
    walker.fraction -= carryAt;
    ++walker.position;
  } else {
    walker.fraction += fraction;
  }
}

void pickEveryNth(uint8_t* dst, const uint8_t* src, int count,
                  std::ptrdiff_t stride) {
  for (int i = 0; i < count; ++i) dst[i] = src[i * stride];
}

// Destination samples [begin, end) by one walker.
void walkSingle(uint8_t* dst, const uint8_t* src, int begin, int end,
                int srcWidth, int dstWidth, const BresenhamSteps& steps) {
  Walker walker = walkerAt(begin, srcWidth, dstWidth);
  const int carryAt = dstWidth - steps.fractionStep;
  for (int i = begin; i < end; ++i) {
    dst[i] = blendedSample(src, walker, steps.threshold);
    advance(walker, steps.wholeStep, steps.fractionStep, carryAt);
  }
}

// Destination samples [0, end) by kLanes interleaved walkers; returns how
// many it wrote (a multiple of kLanes).
int walkInterleaved(uint8_t* dst, const uint8_t* src, int end, int srcWidth,
                    int dstWidth, const BresenhamSteps& steps) {
  const int covered = end - end % kLanes;
  if (covered == 0) return 0;
  const long long laneStride = static_cast<long long>(kLanes) * srcWidth;
  const std::ptrdiff_t laneWhole =
      static_cast<std::ptrdiff_t>(laneStride / dstWidth);
  const int laneFraction = static_cast<int>(laneStride % dstWidth);
  const int carryAt = dstWidth - laneFraction;
  Walker lanes[kLanes];
  for (int lane = 0; lane < kLanes; ++lane)
    lanes[lane] = walkerAt(lane, srcWidth, dstWidth);
  for (int i = 0; i < covered; i += kLanes) {
    for (int lane = 0; lane < kLanes; ++lane) {
      dst[i + lane] = blendedSample(src, lanes[lane], steps.threshold);
      advance(lanes[lane], laneWhole, laneFraction, carryAt);
    }
  }
  return covered;
}

}  // namespace

void scaleRowFast(uint8_t* __restrict dst, const uint8_t* __restrict src,
                  int srcWidth, int dstWidth, const BresenhamSteps& steps) {
  if (srcWidth == dstWidth) {
    std::memcpy(dst, src, static_cast<std::size_t>(dstWidth));
    return;
  }
  if (steps.fractionStep == 0 && steps.threshold > 0) {
    pickEveryNth(dst, src, steps.bodyLength, steps.wholeStep);
  } else {
    const int done = walkInterleaved(dst, src, steps.bodyLength, srcWidth,
                                     dstWidth, steps);
    walkSingle(dst, src, done, steps.bodyLength, srcWidth, dstWidth, steps);
  }
  std::memset(dst + steps.bodyLength, src[srcWidth - 1],
              static_cast<std::size_t>(steps.tailLength));
}
