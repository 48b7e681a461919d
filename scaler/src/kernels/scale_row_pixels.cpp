// The fast kernels of pixels, by the route the route table chose: 32-bit
// lanes at the AVX2 and AVX-512 levels (scale_row_lanes_avx2.cpp,
// scale_row_lanes_avx512.cpp), byte maps at the AVX-512 level
// (scale_row_pixels_avx512.cpp), cursors in vector lanes for 8-bit pixels
// at the wasm-simd128 level (pixel_cursors.inc, in
// scale_row_wasm_simd128.cpp), and cursors
// (cursor_walk.h) for the rest of the row and everywhere else.
#include "cursor_walk.h"
#include "row_kernels.h"

namespace {

// The levels whose kernels this build has.
#if SCALER_HAS_X86
constexpr bool kX86 = true;
#else
constexpr bool kX86 = false;
#endif
#if SCALER_HAS_WASM_SIMD128
constexpr bool kWasmSimd128 = true;
#else
constexpr bool kWasmSimd128 = false;
#endif

// Whether the plan may take the Lanes route, which pixels of 2 to 4 and of 6
// bytes alone have.
template <typename Sample, int kChannels>
constexpr bool kLanePixels = (kChannels * sizeof(Sample) >= 2 && kChannels * sizeof(Sample) <= 4) ||
                             kChannels * sizeof(Sample) == 6;

// The Lanes route's kernels at a level.
template <typename Sample>
struct LanesKernels {
  ScaleRowKernelOf<Sample> row;
  ScaleRowPairKernelOf<Sample> pair;
  ScaleBelowAndAverageKernelOf<Sample> belowAndAverage;
  ScaleBelowAndAverageIntoKernelOf<Sample> belowAndAverageInto;
  ScaleBelowAndAverageStreamedKernelOf<Sample> belowAndAverageStreamed;  // 4-byte pixels
};

// Streamed means are one register a group: 4-byte pixels only.
#define LANES_KERNELS(Level)                                                              \
  {scaleRowLanes##Level<Sample, kChannels>, scaleRowPairLanes##Level<Sample, kChannels>,  \
   scaleBelowAndAverageLanes##Level<Sample, kChannels>,                                   \
   scaleBelowAndAverageIntoLanes##Level<Sample, kChannels>, [] {                          \
     if constexpr (kChannels * sizeof(Sample) == 4)                                       \
       return scaleBelowAndAverageStreamedLanes##Level<Sample, kChannels>;                \
     else                                                                                 \
       return ScaleBelowAndAverageStreamedKernelOf<Sample>{nullptr};                      \
   }()}

// The plan's Lanes kernels: AVX-512's groups of 16 (WideLanes, 4-byte
// pixels) or AVX2's groups of 8 (Lanes); null for the other routes.
template <typename Sample, int kChannels>
const LanesKernels<Sample>* lanesKernelsFor(const RowPlan& plan) {
  if constexpr (kX86 && kLanePixels<Sample, kChannels>) {
    static constexpr LanesKernels<Sample> kAvx2 = LANES_KERNELS(Avx2);
    if (plan.route == RowRoute::Lanes) return &kAvx2;
    if constexpr (kChannels * sizeof(Sample) == 4) {  // groups of 16
      static constexpr LanesKernels<Sample> kAvx512 = LANES_KERNELS(Avx512);
      if (plan.route == RowRoute::WideLanes) return &kAvx512;
    }
  }
  return nullptr;
}
#undef LANES_KERNELS

}  // namespace

template <typename Sample, int kChannels>
void scaleRowPixels(Sample* __restrict dst, const Sample* __restrict src, const RowPlan& plan) {
  if (const auto* lanes = lanesKernelsFor<Sample, kChannels>(plan)) return lanes->row(dst, src, plan);
  if (plan.route == RowRoute::Copy) {
    std::memcpy(dst, src, static_cast<std::size_t>(plan.dstWidth) * kChannels * sizeof(Sample));
    return;
  }
  if constexpr (kX86)
    if (plan.route == RowRoute::Compress || plan.route == RowRoute::Permute) {
    if (plan.route == RowRoute::Compress)
      scaleRowPixelsCompress(dst, src, plan);
    else
      scaleRowPixelsPermute(dst, src, plan);
    fillTail<Sample, kChannels>(dst, src, plan);
    return;
  }
  int done = 0;
  RowCursor cursor{0, 0};
  if constexpr (kWasmSimd128 && sizeof(Sample) == 1)
    if (plan.route == RowRoute::PixelCursors)
      cursor = scaleRowPixelsWasm<kChannels>(dst, src, plan, &done);
  if (done > 0) return finishRow<Sample, kChannels>(dst, src, done, cursor, plan);
  walkInterleaved<Sample, kChannels>(dst, src, plan);
  fillTail<Sample, kChannels>(dst, src, plan);
}

template <typename Sample, int kChannels>
void scaleRowPairPixels(Sample* scan, Sample* ahead, const Sample* src, const Sample* srcBelow,
                        const RowPlan& plan) {
  if (const auto* lanes = lanesKernelsFor<Sample, kChannels>(plan))
    return lanes->pair(scan, ahead, src, srcBelow, plan);
  if constexpr (kWasmSimd128 && sizeof(Sample) == 1) {
    if (plan.route == RowRoute::PixelCursors) {
      int done = 0;
      const RowCursor cursor =
          scaleRowPairPixelsWasm<kChannels>(scan, ahead, src, srcBelow, plan, &done);
      if (done > 0) {
        // Each row's rest by the cursor, then the rest of their mean.
        finishRow<Sample, kChannels>(scan, src, done, cursor, plan);
        finishRow<Sample, kChannels>(ahead, srcBelow, done, cursor, plan);
        meanFrom<Sample, kChannels>(scan, scan, ahead, done, plan);
        return;
      }
    }
  }
  if constexpr (kX86)
    if (plan.route == RowRoute::Compress) {
    scaleRowPairPixelsCompress(scan, ahead, src, srcBelow, plan);
    // The tails: each row's last pixel, then their mean in the scan line.
    fillTail<Sample, kChannels>(scan, src, plan);
    fillTail<Sample, kChannels>(ahead, srcBelow, plan);
    const std::ptrdiff_t body = static_cast<std::ptrdiff_t>(plan.steps.bodyLength) * kChannels;
    averageRowsFast(scan + body, ahead + body,
                    static_cast<std::ptrdiff_t>(plan.steps.tailLength) * kChannels);
      return;
    }
  scaleRowPairBy<Sample, scaleRowPixels<Sample, kChannels>, averageRowsFast>(scan, ahead, src,
                                                                             srcBelow, plan);
}

template <typename Sample, int kChannels>
void scaleBelowAndAveragePixels(Sample* scan, Sample* ahead, const Sample* srcBelow,
                                const RowPlan& plan) {
  if (const auto* lanes = lanesKernelsFor<Sample, kChannels>(plan))
    return lanes->belowAndAverage(scan, ahead, srcBelow, plan);
  scaleBelowAndAverageBy<Sample, scaleRowPixels<Sample, kChannels>, averageRowsFast>(scan, ahead,
                                                                                     srcBelow, plan);
}

template <typename Sample, int kChannels>
void scaleBelowAndAverageIntoPixels(Sample* out, Sample* lower, const Sample* upper,
                                    const Sample* srcBelow, const RowPlan& plan) {
  if (const auto* lanes = lanesKernelsFor<Sample, kChannels>(plan))
    return lanes->belowAndAverageInto(out, lower, upper, srcBelow, plan);
  if constexpr (kWasmSimd128 && sizeof(Sample) == 1) {
    if (plan.route == RowRoute::PixelCursors) {
      int done = 0;
      const RowCursor cursor =
          scaleBelowAndAverageIntoPixelsWasm<kChannels>(out, lower, upper, srcBelow, plan, &done);
      if (done > 0) {
        // The row's rest by the cursor, then the rest of the mean.
        finishRow<Sample, kChannels>(lower, srcBelow, done, cursor, plan);
        meanFrom<Sample, kChannels>(out, upper, lower, done, plan);
        return;
      }
    }
  }
  scaleBelowAndAverageIntoBy<Sample, scaleRowPixels<Sample, kChannels>, averageRowsIntoFast>(
      out, lower, upper, srcBelow, plan);
}

namespace {

// Two rows by the wasm-simd128 kernel, then the rest of each row by the
// cursor, and of a mean the rest of the row below in `line` and their mean.
template <typename Sample, int kChannels>
void scaleTwoRowsPixels(Sample* const (&out)[2], const Sample* const (&first)[2],
                        const Sample* const (&second)[2], Sample* line, const RowPlan& plan) {
  int done = 0;
  RowCursor cursor{0, 0};
  if constexpr (kWasmSimd128 && sizeof(Sample) == 1 && (kChannels == 3 || kChannels == 4))
    cursor = scaleTwoRowsPixelsWasm<kChannels>(out, first, second, plan, &done);
  for (int k = 0; k < 2; ++k) {
    finishRow<Sample, kChannels>(out[k], first[k], done, cursor, plan);
    if (second[k] == nullptr) continue;
    finishRow<Sample, kChannels>(line, second[k], done, cursor, plan);
    meanFrom<Sample, kChannels>(out[k], out[k], line, done, plan);
  }
}

}  // namespace

template <typename Sample, int kChannels>
ScaleTwoRowsKernelOf<Sample> scaleTwoRowsKernelFor(const RowPlan& plan) {
  if constexpr (kWasmSimd128 && sizeof(Sample) == 1 && (kChannels == 3 || kChannels == 4))
    if (twoRowsPixelsWasmFit(plan)) return scaleTwoRowsPixels<Sample, kChannels>;
  return nullptr;
}

template <typename Sample, int kChannels>
int scaleBelowAndAverageStreamedPixels(Sample* scan, Sample* ahead, const Sample* srcBelow,
                                       Sample* out, Sample* outBelow, const RowPlan& plan) {
  const auto* lanes = lanesKernelsFor<Sample, kChannels>(plan);
  if (lanes == nullptr || lanes->belowAndAverageStreamed == nullptr) return 0;
  return lanes->belowAndAverageStreamed(scan, ahead, srcBelow, out, outBelow, plan);
}

#define INSTANTIATE_PIXELS(Sample, kChannels)                                                  \
  template void scaleRowPixels<Sample, kChannels>(Sample*, const Sample*, const RowPlan&);      \
  template void scaleRowPairPixels<Sample, kChannels>(Sample*, Sample*, const Sample*,         \
                                                      const Sample*, const RowPlan&);          \
  template void scaleBelowAndAveragePixels<Sample, kChannels>(Sample*, Sample*, const Sample*, \
                                                              const RowPlan&);                 \
  template void scaleBelowAndAverageIntoPixels<Sample, kChannels>(                             \
      Sample*, Sample*, const Sample*, const Sample*, const RowPlan&);                         \
  template int scaleBelowAndAverageStreamedPixels<Sample, kChannels>(                          \
      Sample*, Sample*, const Sample*, Sample*, Sample*, const RowPlan&);                      \
  template ScaleTwoRowsKernelOf<Sample> scaleTwoRowsKernelFor<Sample, kChannels>(const RowPlan&);
INSTANTIATE_PIXELS(uint8_t, 2)
INSTANTIATE_PIXELS(uint8_t, 3)
INSTANTIATE_PIXELS(uint8_t, 4)
INSTANTIATE_PIXELS(uint16_t, 1)
INSTANTIATE_PIXELS(uint16_t, 2)
INSTANTIATE_PIXELS(uint16_t, 3)
INSTANTIATE_PIXELS(uint16_t, 4)
