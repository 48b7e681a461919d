// Fast row kernel: the same output as scaleRowReference, by cheaper routes
// chosen once per plane (see RowPlan):
//
// - Copy: equal widths.
// - PickEveryNth: a shrink by a whole factor that never averages.
// - Shuffles: SSSE3 or AVX2 byte shuffles (scale_row_ssse3.cpp,
//   scale_row_avx2.cpp) where a group of samples fits in a 16- or 32-byte
//   window; the end of the row, where a window would pass it, by one cursor.
// - Compress, Permute: AVX-512 (scale_row_avx512.cpp).
// - Walkers: several independent cursors, each covering every kRowLanes-th
//   destination sample, break the carry chain of a single fraction so that
//   the CPU can overlap their steps. Averaging is branch-free:
//   averagePixels(a, a) == a, so the second sample is read at position
//   + (fraction >= threshold), which is inside the row whenever it is 1.
#include <algorithm>
#include <cstring>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#elif defined(__aarch64__)
#include <arm_neon.h>
#endif

#include "row_kernels.h"

namespace {

inline uint8_t sampleAt(const uint8_t* src, const RowCursor& cursor, int threshold) {
  const std::ptrdiff_t next = cursor.position + (cursor.fraction >= threshold);
  return static_cast<uint8_t>((src[cursor.position] + src[next]) >> 1);
}

// Moves by `whole` samples and fraction/dstWidth; carryAt is dstWidth -
// fraction, so the sum never overflows.
inline void advance(RowCursor& cursor, std::ptrdiff_t whole, int fraction, int carryAt) {
  cursor.position += whole;
  if (cursor.fraction >= carryAt) {
    cursor.fraction -= carryAt;
    ++cursor.position;
  } else {
    cursor.fraction += fraction;
  }
}

// The vector group kernels of the Shuffles and Permute routes, for one row
// and for a row with the row below.
struct GroupKernels {
  RowCursor (*row)(uint8_t* dst, const uint8_t* src, const RowPlan& plan, int* done);
  RowCursor (*pair)(uint8_t* scan, uint8_t* ahead, const uint8_t* src, const uint8_t* srcBelow,
                    const RowPlan& plan, int* done);
};

GroupKernels groupKernelsFor(const RowPlan& plan) {
  if (plan.route == RowRoute::Permute) return {scaleRowPermute, scaleRowPairPermute};
  switch (plan.level) {
    case SimdLevel::Neon:
      return {scaleRowShufflesNeon, scaleRowPairShufflesNeon};
    // Every CPU of the AVX-512 level has AVX2 too: the rows that its own
    // routes do not take get the AVX2 groups.
    case SimdLevel::Avx2:
    case SimdLevel::Avx512:
      return {scaleRowShufflesAvx2, scaleRowPairShufflesAvx2};
    default:
      return {scaleRowShuffles, scaleRowPairShuffles};
  }
}

// Halving keeps the even bytes: 16 samples from 32 by masking and packing.
int pickEverySecond(uint8_t* dst, const uint8_t* src, int count) {
  int i = 0;
#if defined(__SSE2__)
  const __m128i evenBytes = _mm_set1_epi16(0x00FF);
  for (; i + 16 <= count; i += 16) {
    const __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 2 * i));
    const __m128i second = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 2 * i + 16));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i),
                     _mm_packus_epi16(_mm_and_si128(first, evenBytes),
                                      _mm_and_si128(second, evenBytes)));
  }
#elif defined(__aarch64__)
  // ld2 splits 32 bytes into the even and the odd ones.
  for (; i + 16 <= count; i += 16) vst1q_u8(dst + i, vld2q_u8(src + 2 * i).val[0]);
#else
  (void)dst, (void)src, (void)count;
#endif
  return i;
}

void pickEveryNth(uint8_t* dst, const uint8_t* src, const RowPlan& plan) {
  const std::ptrdiff_t stride = plan.steps.wholeStep;
  const int count = plan.steps.bodyLength;
  int i = stride == 2 && plan.level != SimdLevel::Portable ? pickEverySecond(dst, src, count) : 0;
  for (; i < count; ++i) dst[i] = src[i * stride];
}

// Body samples from `begin` on by one cursor that stands before `begin`.
void walkSingle(uint8_t* dst, const uint8_t* src, int begin, RowCursor cursor,
                const RowPlan& plan) {
  const BresenhamSteps& steps = plan.steps;
  const int carryAt = plan.dstWidth - steps.fractionStep;
  for (int i = begin; i < steps.bodyLength; ++i) {
    dst[i] = sampleAt(src, cursor, steps.threshold);
    advance(cursor, steps.wholeStep, steps.fractionStep, carryAt);
  }
}

// Copies of the last source sample after the body.
void fillTail(uint8_t* dst, const uint8_t* src, const RowPlan& plan) {
  std::memset(dst + plan.steps.bodyLength, src[plan.srcWidth - 1],
              static_cast<std::size_t>(plan.steps.tailLength));
}

void walkInterleaved(uint8_t* dst, const uint8_t* src, const RowPlan& plan) {
  const BresenhamSteps& steps = plan.steps;
  const int covered = steps.bodyLength - steps.bodyLength % kRowLanes;
  const int laneCarryAt = plan.dstWidth - plan.laneFraction;
  RowCursor lanes[kRowLanes];
  std::copy(plan.laneStarts, plan.laneStarts + kRowLanes, lanes);
  for (int i = 0; i < covered; i += kRowLanes) {
    for (int lane = 0; lane < kRowLanes; ++lane) {
      dst[i + lane] = sampleAt(src, lanes[lane], steps.threshold);
      advance(lanes[lane], plan.laneWhole, plan.laneFraction, laneCarryAt);
    }
  }
  // Lane 0 now stands before sample `covered`.
  walkSingle(dst, src, covered, lanes[0], plan);
}

}  // namespace

void scaleRowFast(uint8_t* __restrict dst, const uint8_t* __restrict src,
                  const RowPlan& plan) {
  switch (plan.route) {
    case RowRoute::Copy:
      std::memcpy(dst, src, static_cast<std::size_t>(plan.dstWidth));
      return;
    case RowRoute::PickEveryNth:
      pickEveryNth(dst, src, plan);
      break;
    case RowRoute::Shuffles:
    case RowRoute::Permute: {
      int done = 0;
      const RowCursor cursor = groupKernelsFor(plan).row(dst, src, plan, &done);
      walkSingle(dst, src, done, cursor, plan);
      break;
    }
    case RowRoute::Compress:
      scaleRowCompress(dst, src, plan);
      break;
    case RowRoute::Walkers:
      walkInterleaved(dst, src, plan);
      break;
  }
  fillTail(dst, src, plan);
}

void scaleRowPairFast(uint8_t* __restrict scan, uint8_t* __restrict ahead,
                      const uint8_t* src, const uint8_t* srcBelow, const RowPlan& plan) {
  if (plan.route == RowRoute::Compress) {
    scaleRowPairCompress(scan, ahead, src, srcBelow, plan);
    return;
  }
  if (plan.route != RowRoute::Shuffles && plan.route != RowRoute::Permute) {
    scaleRowFast(scan, src, plan);
    scaleRowFast(ahead, srcBelow, plan);
    averageRowsFast(scan, ahead, plan.dstWidth);
    return;
  }
  // Both rows share the cursors of each group; the rest of each row is
  // walked, and averaged, separately.
  int done = 0;
  const RowCursor cursor = groupKernelsFor(plan).pair(scan, ahead, src, srcBelow, plan, &done);
  for (const auto& [line, row] : {std::pair{scan, src}, std::pair{ahead, srcBelow}}) {
    walkSingle(line, row, done, cursor, plan);
    fillTail(line, row, plan);
  }
  averageRowsFast(scan + done, ahead + done, plan.dstWidth - done);
}

void scaleBelowAndAverageFast(uint8_t* __restrict scan, uint8_t* __restrict ahead,
                              const uint8_t* srcBelow, const RowPlan& plan) {
  if (plan.route != RowRoute::Permute) {
    scaleRowFast(ahead, srcBelow, plan);
    averageRowsFast(scan, ahead, plan.dstWidth);
    return;
  }
  // The body in one pass; the tail of copies after it.
  scaleBelowAndAveragePermute(scan, ahead, srcBelow, plan);
  fillTail(ahead, srcBelow, plan);
  const int body = plan.steps.bodyLength;
  averageRowsFast(scan + body, ahead + body, plan.dstWidth - body);
}
