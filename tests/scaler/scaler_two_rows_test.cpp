// Planes shrunk by two or more in height, where each destination row is one
// source row or the mean of two that no other row needs, made two rows a
// pass where the level has a kernel for it: the kernel against the
// reference kernels row by row, and whole planes, strided and in bands,
// against the closed form, at every level.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <utility>
#include <vector>

#include "bresenham_scaler.h"
#include "row_kernels.h"
#include "scaler_oracle.h"
#include "simd_levels.h"
#include "strided_image.h"

namespace {

// Source rows exactly as long as their pixels, each its own heap buffer.
Samples randomRow(std::mt19937& rng, int pixels, int channels) {
  std::uniform_int_distribution<int> sample(0, 255);
  Samples row(static_cast<std::size_t>(pixels) * channels);
  for (auto& s : row) s = static_cast<uint8_t>(sample(rng));
  return row;
}

// Widths of strong shrinks whose destination rows end at every place in a
// group of four pixels and in a turn of four groups, whose neighbour loads
// stop short of the row's end, and the sweep's.
std::vector<std::pair<int, int>> strongShrinkWidths() {
  std::vector<std::pair<int, int>> widths;
  for (int dw = 1; dw <= 40; ++dw)
    for (const int sw : {2 * dw + 1, 5 * dw / 2 + 1, 3 * dw - 1, 3 * dw + 2, 5 * dw - 1, 8 * dw + 3})
      widths.emplace_back(sw, dw);
  for (const auto& wide : {std::pair{640, 212}, std::pair{1600, 640}, std::pair{3192, 640},
                           std::pair{1920, 632}, std::pair{4800, 1920}, std::pair{9580, 1920}})
    widths.push_back(wide);
  std::mt19937 rng(404);
  std::uniform_int_distribution<int> dstWidth(1, 300);
  std::uniform_real_distribution<double> factor(1.4, 8.0);
  for (int i = 0; i < 60; ++i) {
    const int dw = dstWidth(rng);
    widths.emplace_back(static_cast<int>(dw * factor(rng)) + 1, dw);
  }
  return widths;
}

template <int kChannels>
void checkTwoRowsKernel() {
  const std::vector<std::pair<int, int>> widths = strongShrinkWidths();
  std::mt19937 rng(31);
  atEverySimdLevel([&] {
    for (const auto& [sw, dw] : widths) {
      const RowPlan plan = makeRowPlan(sw, dw, 0.5f, activeSimdLevel(), kChannels, 1);
      const ScaleTwoRowsKernelOf<uint8_t> kernel = scaleTwoRowsKernelFor<uint8_t, kChannels>(plan);
      const bool sweepShape = dw >= 212 && sw >= 2 * dw;
      if (activeSimdLevel() == SimdLevel::WasmSimd128 && sweepShape) {
        ASSERT_TRUE(kernel != nullptr) << sw << " -> " << dw << " takes no two-row kernel";
      }
      if (kernel == nullptr) continue;
      // Each row plain or a mean, in every combination.
      for (const bool mean0 : {false, true})
        for (const bool mean1 : {false, true}) {
          const Samples a0 = randomRow(rng, sw, kChannels), b0 = randomRow(rng, sw, kChannels);
          const Samples a1 = randomRow(rng, sw, kChannels), b1 = randomRow(rng, sw, kChannels);
          const std::size_t samples = static_cast<std::size_t>(dw) * kChannels;
          // Guards after each destination row: a store past its end shows.
          constexpr std::size_t kGuard = 16;
          Samples out0(samples + kGuard, 0xA5), out1(samples + kGuard, 0xA5), line(samples);
          uint8_t* const out[2] = {out0.data(), out1.data()};
          const uint8_t* const first[2] = {a0.data(), a1.data()};
          const uint8_t* const second[2] = {mean0 ? b0.data() : nullptr,
                                            mean1 ? b1.data() : nullptr};
          kernel(out, first, second, line.data(), plan);
          for (int k = 0; k < 2; ++k) {
            Samples expected(samples), below(samples);
            if (second[k] != nullptr)
              scaleRowPairReference(expected.data(), below.data(), first[k], second[k], plan);
            else
              scaleRowReference(expected.data(), first[k], plan);
            expected.resize(samples + kGuard, 0xA5);
            ASSERT_EQ(k == 0 ? out0 : out1, expected)
                << kChannels << "-byte pixels " << sw << " -> " << dw << ", row " << k
                << (second[k] != nullptr ? " (a mean)" : " (plain)") << " beside a "
                << (second[1 - k] != nullptr ? "mean" : "plain row");
          }
        }
    }
  });
}

TEST(TwoRows, KernelMatchesTheReferenceKernelsForThreeBytePixels) { checkTwoRowsKernel<3>(); }
TEST(TwoRows, KernelMatchesTheReferenceKernelsForFourBytePixels) { checkTwoRowsKernel<4>(); }

struct PlaneCase {
  int srcWidth, srcHeight, dstWidth, dstHeight;
  float midFactor;
};

// Heights shrunk by two to five and more, odd and even counts of
// destination rows (the last row alone), a factor that never averages;
// widths as strongShrinkWidths's, and the sweep's planes.
std::vector<PlaneCase> planeCases() {
  std::vector<PlaneCase> cases;
  const std::pair<int, int> heights[] = {{5, 2}, {7, 3}, {11, 4}, {13, 5}, {23, 6}, {41, 8},
                                         {9, 1}, {25, 5}, {48, 15}};
  int h = 0;
  for (const auto& [sw, dw] : strongShrinkWidths()) {
    const auto& [sh, dh] = heights[h++ % std::size(heights)];
    cases.push_back({sw, sh, dw, dh, h % 5 == 0 ? 0.75f : h % 7 == 0 ? 1.0f : 0.5f});
  }
  for (const PlaneCase& sweep :
       {PlaneCase{640, 480, 212, 158, 0.5f}, PlaneCase{1600, 1200, 640, 480, 0.5f},
        PlaneCase{1920, 1080, 632, 356, 0.5f}, PlaneCase{3192, 2395, 640, 480, 0.5f}})
    cases.push_back(sweep);
  return cases;
}

// Whole planes and the same in bands, of padded and bottom-up rows.
TEST(TwoRows, PlanesShrunkByTwoOrMoreInHeightMatchTheClosedForm) {
  const std::vector<PlaneCase> cases = planeCases();
  std::mt19937 rng(8);
  atEverySimdLevel([&] {
    for (const PlaneCase& c : cases)
      for (const int channels : {3, 4}) {
        auto src = StridedImage<uint8_t>::withPadding(c.srcWidth, c.srcHeight, channels,
                                                      static_cast<int>(rng() % 8), rng() % 2 == 1);
        src.fillRandom(rng);
        auto dst = StridedImage<uint8_t>::withPadding(c.dstWidth, c.dstHeight, channels,
                                                      static_cast<int>(rng() % 8), rng() % 2 == 1);
        const std::vector<uint8_t> expected =
            oraclePixels(src.rowZero(), src.stride(), c.srcWidth, c.srcHeight, c.dstWidth,
                         c.dstHeight, channels, c.midFactor);
        const std::string shape = std::to_string(c.srcWidth) + "x" + std::to_string(c.srcHeight) +
                                  " -> " + std::to_string(c.dstWidth) + "x" +
                                  std::to_string(c.dstHeight) + " of " + std::to_string(channels);
        ASSERT_EQ(bresenhamScalePixels(dst.rowZero(), dst.stride(), src.rowZero(), src.stride(),
                                       c.srcWidth, c.srcHeight, c.dstWidth, c.dstHeight, channels,
                                       c.midFactor),
                  BRESENHAM_SCALER_OK);
        ASSERT_EQ(dst.packed(), expected) << shape;
        ASSERT_TRUE(dst.paddingIntact()) << shape;
        // Bands that start on odd and even rows.
        auto banded = StridedImage<uint8_t>::withPadding(c.dstWidth, c.dstHeight, channels, 3,
                                                         false);
        const int cut = static_cast<int>(rng() % (c.dstHeight + 1));
        for (const auto& [first, end] : {std::pair{cut, c.dstHeight}, std::pair{0, cut}})
          ASSERT_EQ(bresenhamScalePixelsRows(banded.rowZero(), banded.stride(), src.rowZero(),
                                             src.stride(), c.srcWidth, c.srcHeight, c.dstWidth,
                                             c.dstHeight, channels, c.midFactor, first, end),
                    BRESENHAM_SCALER_OK);
        ASSERT_EQ(banded.packed(), expected) << shape << " in bands cut at row " << cut;
        ASSERT_TRUE(banded.paddingIntact()) << shape;
      }
  });
}

}  // namespace
