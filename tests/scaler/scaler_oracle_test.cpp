// The scaler against its closed form over many sizes, on heap buffers of
// exactly the stated sizes so that the sanitizer build catches any read past
// a row or below the last row.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "bresenham_scaler.h"
#include "plane_walk.h"
#include "scaler_oracle.h"
#include "simd_levels.h"

namespace {

struct PlaneSize {
  int srcWidth, srcHeight, dstWidth, dstHeight;
};

Samples randomSamples(std::mt19937& rng, size_t count) {
  std::uniform_int_distribution<int> sample(0, 255);
  Samples samples(count);
  for (auto& s : samples) s = static_cast<uint8_t>(sample(rng));
  return samples;
}

// Every combination up to `limit`, then `randomCount` random sizes up to
// `randomLimit`.
std::vector<PlaneSize> planeSizes(int limit, int randomCount, int randomLimit) {
  std::vector<PlaneSize> sizes;
  for (int sw = 1; sw <= limit; ++sw)
    for (int sh = 1; sh <= limit; ++sh)
      for (int dw = 1; dw <= limit; ++dw)
        for (int dh = 1; dh <= limit; ++dh) sizes.push_back({sw, sh, dw, dh});
  std::mt19937 rng(20261215);
  std::uniform_int_distribution<int> length(1, randomLimit);
  for (int i = 0; i < randomCount; ++i)
    sizes.push_back({length(rng), length(rng), length(rng), length(rng)});
  return sizes;
}

Samples scaleRow(const Samples& src, int dstWidth, float midFactor) {
  Samples dst(dstWidth);
  bresenhamScaleRow(dst.data(), src.data(), static_cast<int>(src.size()), dstWidth, midFactor);
  return dst;
}

TEST(ScalerOracle, RowsMatchTheClosedFormForManyWidthsAndFactors) {
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> width(1, 700);
  std::uniform_real_distribution<float> factor(0.5f, 2.0f);
  auto check = [&](int srcWidth, int dstWidth, float midFactor) {
    const Samples src = randomSamples(rng, srcWidth);
    ASSERT_EQ(scaleRow(src, dstWidth, midFactor),
              oracleRow(src.data(), srcWidth, dstWidth, midFactor))
        << srcWidth << " -> " << dstWidth << " at " << midFactor;
  };
  atEverySimdLevel([&] {
    for (int sw = 1; sw <= 40; ++sw)
      for (int dw = 1; dw <= 40; ++dw)
        for (float midFactor : {0.5f, 0.75f, 1.0f}) check(sw, dw, midFactor);
    for (int i = 0; i < 4000; ++i) check(width(rng), width(rng), i % 2 ? 0.5f : factor(rng));
  });
}

// Every pair of widths up to 160 passes through each route of the fast
// kernel and across the ratios where it switches routes, with rows long
// enough for whole vector groups and their ends.
TEST(ScalerOracle, RowsMatchTheClosedFormForEveryPairOfWidthsUpTo160) {
  std::mt19937 rng(17);
  atEverySimdLevel([&] {
    for (int srcWidth = 1; srcWidth <= 160; ++srcWidth) {
      const Samples src = randomSamples(rng, srcWidth);
      for (int dstWidth = 1; dstWidth <= 160; ++dstWidth)
        ASSERT_EQ(scaleRow(src, dstWidth, 0.5f), oracleRow(src.data(), srcWidth, dstWidth, 0.5f))
            << srcWidth << " -> " << dstWidth;
    }
  });
}

TEST(ScalerOracle, PlanesMatchTheClosedFormWithFastAndReferenceKernels) {
  std::mt19937 rng(11);
  const std::vector<PlaneSize> sizes = planeSizes(9, 1500, 180);
  atEverySimdLevel([&] {
    for (const PlaneSize& s : sizes) {
      const Samples src = randomSamples(rng, static_cast<size_t>(s.srcWidth) * s.srcHeight);
      const Samples expected =
          oraclePlane(src, s.srcWidth, s.srcHeight, s.dstWidth, s.dstHeight, 0.5f);
      const size_t dstSize = static_cast<size_t>(s.dstWidth) * s.dstHeight;
      Samples fast(dstSize), reference(dstSize);
      bresenhamScalePlane(fast.data(), src.data(), s.srcWidth, s.srcHeight, s.dstWidth, s.dstHeight,
                          0.5f);
      walkPlane(reference.data(), src.data(), s.srcWidth, s.srcHeight, s.dstWidth, s.dstHeight,
                0.5f, kReferenceKernels);
      ASSERT_EQ(fast, expected) << s.srcWidth << "x" << s.srcHeight << " -> " << s.dstWidth << "x"
                                << s.dstHeight;
      ASSERT_EQ(reference, expected)
          << s.srcWidth << "x" << s.srcHeight << " -> " << s.dstWidth << "x" << s.dstHeight;
    }
  });
}

// Planes halved both ways, whose rows the straight-row kernels write at
// once: widths about their blocks (16, 32 and 64 samples), the last block
// whole or overlapping the one before it.
TEST(ScalerOracle, HalvedPlanesMatchTheClosedForm) {
  std::mt19937 rng(16);
  atEverySimdLevel([&] {
    for (int w : {1, 2, 15, 16, 17, 24, 31, 32, 33, 47, 63, 64, 65, 97, 129}) {
      const Samples src = randomSamples(rng, 2 * w * 10);
      Samples halved(static_cast<size_t>(w) * 5);
      bresenhamScalePlane(halved.data(), src.data(), 2 * w, 10, w, 5, 0.5f);
      ASSERT_EQ(halved, oraclePlane(src, 2 * w, 10, w, 5, 0.5f)) << w;
    }
  });
}

// The sizes that the sweep produces from a 640 x 480 image, both ways.
TEST(ScalerOracle, SweepSizeClassesMatchTheClosedForm) {
  std::mt19937 rng(13);
  const Samples full = randomSamples(rng, 640 * 480);
  atEverySimdLevel([&] {
    for (int percent : {1, 3, 33, 50, 99, 101, 250, 499}) {
      const int w = 640 * percent / 100;
      const int width = 4 * ((w + 1) / 4), height = 480 * percent / 100;
      Samples scaled(static_cast<size_t>(width) * height), back(full.size());
      bresenhamScalePlane(scaled.data(), full.data(), 640, 480, width, height, 0.5f);
      ASSERT_EQ(scaled, oraclePlane(full, 640, 480, width, height, 0.5f)) << percent;
      bresenhamScalePlane(back.data(), scaled.data(), width, height, 640, 480, 0.5f);
      ASSERT_EQ(back, oraclePlane(scaled, width, height, 640, 480, 0.5f)) << percent;
    }
  });
}

}  // namespace
