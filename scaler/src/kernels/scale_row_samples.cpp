// The fast row kernels of single 8-bit samples: the same output as
// scaleRowReference, by the route that the route table chose for the plan:
//
// - Copy: equal widths.
// - PickEveryNth: a shrink by a whole factor that never averages.
// - Shuffles: byte lookups of the plan's vector groups (shuffle_groups.inc,
//   over each level's vector layer) where a group of samples fits in a 16-
//   or 32-byte window; the end of the row, where a window would pass it, by
//   one cursor.
// - Compress, Permute: AVX-512 (scale_row_avx512.cpp).
// - ChunkShuffles: AVX2 shrinks by more than x2, a byte shuffle of each
//   15-sample chunk of the source by maps planned once (scale_row_avx2.cpp).
// - WindowShuffles: AVX2 enlargements, 32 samples from two 16-byte windows
//   by offsets planned once (scale_row_avx2.cpp); a row and its means in
//   one pass.
// - Walkers: interleaved cursors (cursor_walk.h).
#include <algorithm>
#include <cstring>

#include "cursor_walk.h"
#include "row_kernels.h"

namespace {

void pickEveryNth(uint8_t* dst, const uint8_t* src, const RowPlan& plan) {
  const std::ptrdiff_t stride = plan.steps.wholeStep;
  const int count = plan.steps.bodyLength;
  int i = 0;
  if (plan.kernels != nullptr) i = plan.kernels->pickEverySecond(dst, src, count);
  for (; i < count; ++i) dst[i] = src[i * stride];
}

}  // namespace

ScaleRowKernel scaleRowKernelFor(const RowPlan& plan) {
  return plan.kernels != nullptr && plan.kernels->wholeRow != nullptr ? plan.kernels->wholeRow
                                                                      : scaleRowSamples;
}

ScaleRowsKernel scaleRowsKernelFor(const RowPlan& plan) {
  return plan.kernels != nullptr ? plan.kernels->straightRows : nullptr;
}

void scaleRowSamples(uint8_t* __restrict dst, const uint8_t* __restrict src,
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
      const RowCursor cursor = plan.kernels->groups(dst, src, plan, &done);
      finishRow<uint8_t, 1>(dst, src, done, cursor, plan);
      return;
    }
#if SCALER_HAS_X86
    case RowRoute::Compress:
      scaleRowCompress(dst, src, plan);
      break;
    case RowRoute::WindowShuffles:
      scaleRowWindowShufflesAvx2(dst, src, plan);
      break;
    case RowRoute::ChunkShuffles:
      scaleRowChunkShufflesAvx2(dst, src, plan);
      break;
#endif
    default:  // PixelCursors and Lanes serve pixels only
      walkInterleaved<uint8_t, 1>(dst, src, plan);
      break;
    case RowRoute::Walkers:
      walkInterleaved<uint8_t, 1>(dst, src, plan);
      break;
  }
  fillTail<uint8_t, 1>(dst, src, plan);
}

void scaleRowPairSamples(uint8_t* __restrict scan, uint8_t* __restrict ahead,
                      const uint8_t* src, const uint8_t* srcBelow, const RowPlan& plan) {
#if SCALER_HAS_X86
  if (plan.route == RowRoute::Compress) {
    scaleRowPairCompress(scan, ahead, src, srcBelow, plan);
    return;
  }
  // The routes whose kernels take the whole body of both rows at once.
  const bool wholeBody =
      plan.route == RowRoute::WindowShuffles || plan.route == RowRoute::ChunkShuffles;
  if (wholeBody) {
    if (plan.route == RowRoute::WindowShuffles)
      scaleRowPairWindowShufflesAvx2(scan, ahead, src, srcBelow, plan);
    else
      scaleRowPairChunkShufflesAvx2(scan, ahead, src, srcBelow, plan);
    fillTail<uint8_t, 1>(scan, src, plan);
    meanTail<uint8_t, 1>(scan, ahead, scan, srcBelow, plan);
    return;
  }
#endif
  if (plan.route != RowRoute::Shuffles && plan.route != RowRoute::Permute) {
    scaleRowSamples(scan, src, plan);
    scaleRowSamples(ahead, srcBelow, plan);
    averageRowsFast(scan, ahead, plan.dstWidth);
    return;
  }
  // Both rows share the cursors of each group; the rest of each row is
  // walked, and averaged, separately.
  int done = 0;
  const RowCursor cursor = plan.kernels->pairGroups(scan, ahead, src, srcBelow, plan, &done);
  finishRow<uint8_t, 1>(scan, src, done, cursor, plan);
  finishRow<uint8_t, 1>(ahead, srcBelow, done, cursor, plan);
  meanFrom<uint8_t, 1>(scan, scan, ahead, done, plan);
}

void scaleBelowAndAverageSamples(uint8_t* __restrict scan, uint8_t* __restrict ahead,
                              const uint8_t* srcBelow, const RowPlan& plan) {
#if SCALER_HAS_X86
  if (plan.route == RowRoute::WindowShuffles) {
    scaleBelowAndAverageIntoSamples(scan, ahead, scan, srcBelow, plan);
    return;
  }
  if (plan.route != RowRoute::Permute) {
#endif
    scaleRowSamples(ahead, srcBelow, plan);
    averageRowsFast(scan, ahead, plan.dstWidth);
    return;
#if SCALER_HAS_X86
  }
  // The body in one pass; the tail of copies after it.
  scaleBelowAndAveragePermute(scan, ahead, srcBelow, plan);
  meanTail<uint8_t, 1>(scan, ahead, scan, srcBelow, plan);
#endif
}

void scaleBelowAndAverageIntoSamples(uint8_t* out, uint8_t* lower, const uint8_t* upper,
                                  const uint8_t* srcBelow, const RowPlan& plan) {
#if SCALER_HAS_X86
  if (plan.route != RowRoute::WindowShuffles) {
#endif
    scaleRowSamples(lower, srcBelow, plan);
    averageRowsIntoFast(out, upper, lower, plan.dstWidth);
    return;
#if SCALER_HAS_X86
  }
  // The body in one pass; the tail of copies after it. `out` may be `upper`.
  scaleBelowAndAverageIntoWindowShufflesAvx2(out, lower, upper, srcBelow, plan);
  meanTail<uint8_t, 1>(out, lower, upper, srcBelow, plan);
#endif
}
