// The pixel functions of the C interface against the closed form: strided
// rows (padded, bottom-up), 1 to 4 channels, both sample types, bands and
// threads, at every SIMD level, on exact-size buffers whose padding must
// stay untouched.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "bresenham_scaler.h"
#include "pixel_functions.h"
#include "scaler_oracle.h"
#include "simd_levels.h"
#include "streaming_copy.h"
#include "strided_image.h"

namespace {

struct Shape {
  int srcWidth, srcHeight, dstWidth, dstHeight, channels;
};

std::string describe(const Shape& s) {
  return std::to_string(s.srcWidth) + "x" + std::to_string(s.srcHeight) + " -> " +
         std::to_string(s.dstWidth) + "x" + std::to_string(s.dstHeight) + " of " +
         std::to_string(s.channels);
}

// Every size up to 5 each way, then random ones up to 90 and wide ones,
// each with 1 to 4 channels.
std::vector<Shape> shapes() {
  std::vector<Shape> all;
  for (int sw = 1; sw <= 5; ++sw)
    for (int sh = 1; sh <= 5; ++sh)
      for (int dw = 1; dw <= 5; ++dw)
        for (int dh = 1; dh <= 5; ++dh) all.push_back({sw, sh, dw, dh, 1 + (sw + sh + dw + dh) % 4});
  std::mt19937 rng(1515);
  std::uniform_int_distribution<int> length(1, 90), channels(1, 4);
  for (int i = 0; i < 300; ++i)
    all.push_back({length(rng), length(rng), length(rng), length(rng), channels(rng)});
  // Rows long enough for many vector groups and their ends.
  std::uniform_int_distribution<int> wide(100, 700), low(1, 4);
  for (int i = 0; i < 40; ++i) all.push_back({wide(rng), low(rng), wide(rng), low(rng), channels(rng)});
  // Rows of tens of thousands of bytes, both ways.
  for (int c = 2; c <= 4; ++c) {
    all.push_back({9580, 2, 1920 + c, 3, c});
    all.push_back({1920 - c, 3, 9580, 2, c});
  }
  return all;
}

// A source and a destination of the shape, each with random padding and a
// random direction.
template <typename Sample>
struct Images {
  Images(const Shape& s, std::mt19937& rng)
      : src(make(s.srcWidth, s.srcHeight, s.channels, rng)),
        dst(make(s.dstWidth, s.dstHeight, s.channels, rng)) {
    src.fillRandom(rng);
  }
  static StridedImage<Sample> make(int width, int height, int channels, std::mt19937& rng) {
    return StridedImage<Sample>::withPadding(width, height, channels, static_cast<int>(rng() % 8),
                                             rng() % 2 == 1);
  }
  std::vector<Sample> expected(const Shape& s, float midFactor) const {
    return oraclePixels(src.rowZero(), src.stride(), s.srcWidth, s.srcHeight, s.dstWidth,
                        s.dstHeight, s.channels, midFactor);
  }
  StridedImage<Sample> src, dst;
};

template <typename Sample>
class PixelScaling : public ::testing::Test {};
using SampleTypes = ::testing::Types<uint8_t, uint16_t>;
TYPED_TEST_SUITE(PixelScaling, SampleTypes);

TYPED_TEST(PixelScaling, MatchesTheClosedFormAtEveryLevel) {
  using Sample = TypeParam;
  const std::vector<Shape> all = shapes();
  std::mt19937 rng(42);
  atEverySimdLevel([&] {
    for (const Shape& s : all) {
      const float midFactor = rng() % 3 == 0 ? 0.75f : 0.5f;
      Images<Sample> images(s, rng);
      ASSERT_EQ(PixelFunctions<Sample>::whole(images.dst.rowZero(), images.dst.stride(),
                                              images.src.rowZero(), images.src.stride(),
                                              s.srcWidth, s.srcHeight, s.dstWidth, s.dstHeight,
                                              s.channels, midFactor),
                BRESENHAM_SCALER_OK);
      ASSERT_EQ(images.dst.packed(), images.expected(s, midFactor)) << describe(s);
      ASSERT_TRUE(images.dst.paddingIntact()) << describe(s);
    }
  });
}

// Random splits into bands, run in random order, give the whole call's
// rows; before its turn, no row of a band has been written.
TYPED_TEST(PixelScaling, BandsInAnyOrderMakeTheWholeImage) {
  using Sample = TypeParam;
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> length(1, 70), channels(1, 4);
  atEverySimdLevel([&] {
    for (int i = 0; i < 60; ++i) {
      const Shape s{length(rng), length(rng), length(rng), length(rng), channels(rng)};
      Images<Sample> images(s, rng);
      const std::vector<Sample> expected = images.expected(s, 0.5f);
      std::vector<int> cuts{0, s.dstHeight};
      for (int k = static_cast<int>(rng() % 6); k > 0; --k)
        cuts.push_back(static_cast<int>(rng() % (s.dstHeight + 1)));  // empty bands too
      std::sort(cuts.begin(), cuts.end());
      std::vector<std::pair<int, int>> bands;
      for (size_t k = 0; k + 1 < cuts.size(); ++k) bands.emplace_back(cuts[k], cuts[k + 1]);
      std::shuffle(bands.begin(), bands.end(), rng);
      const std::vector<Sample> untouched = images.dst.packed();
      std::vector<bool> written(s.dstHeight, false);
      for (const auto& [first, end] : bands) {
        for (int y = first; y < end; ++y)
          ASSERT_EQ(images.dst.packedRows(y, y + 1),
                    std::vector<Sample>(untouched.begin() + y * s.dstWidth * s.channels,
                                        untouched.begin() + (y + 1) * s.dstWidth * s.channels))
              << "row " << y << " written before its band";
        ASSERT_EQ(PixelFunctions<Sample>::rows(images.dst.rowZero(), images.dst.stride(),
                                               images.src.rowZero(), images.src.stride(),
                                               s.srcWidth, s.srcHeight, s.dstWidth, s.dstHeight,
                                               s.channels, 0.5f, first, end),
                  BRESENHAM_SCALER_OK);
        const std::vector<Sample> band = images.dst.packedRows(first, end);
        ASSERT_TRUE(std::equal(band.begin(), band.end(),
                               expected.begin() + first * s.dstWidth * s.channels))
            << describe(s) << " rows " << first << " to " << end;
      }
      ASSERT_EQ(images.dst.packed(), expected) << describe(s);
      ASSERT_TRUE(images.dst.paddingIntact());
    }
  });
}

// Images large enough to be split across threads, and small ones that are
// not, for several thread counts.
TYPED_TEST(PixelScaling, ThreadedEqualsSingleThreaded) {
  using Sample = TypeParam;
  std::mt19937 rng(3);
  for (const Shape& s : {Shape{800, 600, 1600, 1200, 3}, Shape{2000, 1500, 701, 500, 4},
                         Shape{97, 61, 4003, 2401, 1}, Shape{5, 4, 7, 9, 2}}) {
    Images<Sample> images(s, rng);
    auto single = images.dst;
    ASSERT_EQ(PixelFunctions<Sample>::whole(single.rowZero(), single.stride(), images.src.rowZero(),
                                            images.src.stride(), s.srcWidth, s.srcHeight,
                                            s.dstWidth, s.dstHeight, s.channels, 0.5f),
              BRESENHAM_SCALER_OK);
    for (int threads : {0, 1, 2, 3, 7, 100}) {
      auto dst = images.dst;
      ASSERT_EQ(PixelFunctions<Sample>::threaded(dst.rowZero(), dst.stride(), images.src.rowZero(),
                                                 images.src.stride(), s.srcWidth, s.srcHeight,
                                                 s.dstWidth, s.dstHeight, s.channels, 0.5f,
                                                 threads),
                BRESENHAM_SCALER_OK);
      ASSERT_EQ(dst.buffer(), single.buffer()) << describe(s) << " on " << threads << " threads";
    }
  }
}

// Pixels of 2 to 4 bytes (8-bit RGBA, RGB and UV, 16-bit samples and
// pairs) take 32-bit lanes and 6-byte ones (16-bit RGB) 64-bit lanes: each
// way of fetching them (one to four windows of a group's size, every
// second pixel, exact doublings, loads one by one, of a pixel with its
// neighbour), rows of 8K frames and more, shrinks by x3, x4, x5 and more,
// and rows whose ends fall at every place in a group of 8 or 16, with
// windows that pass the row's end.
TYPED_TEST(PixelScaling, PixelsInLanesOfWideRowsMatchTheClosedForm) {
  using Sample = TypeParam;
  std::vector<int> pixelChannels = {static_cast<int>(4 / sizeof(Sample)),
                                    static_cast<int>(2 / sizeof(Sample))};
  pixelChannels.push_back(3);
  std::vector<Shape> all;
  for (const int channels : pixelChannels) {
    for (const auto& [sw, dw] : std::vector<std::pair<int, int>>{
             {7680, 3840}, {3840, 7680}, {7680, 7679}, {7679, 7680}, {7680, 5120}, {5120, 7680},
             {7680, 2560}, {9580, 1920}, {1920, 9580}, {30001, 4003}, {4003, 30001}, {12000, 6999},
             {7680, 1536}, {7681, 960}, {30001, 2999}, {7680, 1920}, {7681, 2047}})
      all.push_back({sw, 3, dw, 4, channels});
    // Rows of a few groups (of 8 and of 16 lanes), their ends at every place;
    // 2 -> 3 rows take the row below into a mean with the row above, 5 -> 3
    // both rows afresh.
    for (int dw = 1; dw <= 40; ++dw)
      for (const int sw : {1, 2, 7, 8, 9, 15, 16, 17, 31, 33, dw - 1, dw, dw + 1, 2 * dw, 3 * dw,
                           3 * dw + 1, 4 * dw, 4 * dw + 3, 5 * dw, 5 * dw - 1})
        if (sw >= 1)
          for (const auto& [sh, dh] : {std::pair{2, 3}, std::pair{5, 3}})
            all.push_back({sw, sh, dw, dh, channels});
    // Exact doublings, their last pairs of groups at every place.
    for (int sw = 8; sw <= 72; ++sw) all.push_back({sw, 2, 2 * sw, 3, channels});
  }
  std::mt19937 rng(2024);
  atEverySimdLevel([&] {
    for (const Shape& s : all) {
      Images<Sample> images(s, rng);
      ASSERT_EQ(PixelFunctions<Sample>::whole(images.dst.rowZero(), images.dst.stride(),
                                              images.src.rowZero(), images.src.stride(),
                                              s.srcWidth, s.srcHeight, s.dstWidth, s.dstHeight,
                                              s.channels, 0.5f),
                BRESENHAM_SCALER_OK);
      ASSERT_EQ(images.dst.packed(), images.expected(s, 0.5f)) << describe(s);
      ASSERT_TRUE(images.dst.paddingIntact()) << describe(s);
    }
  });
}

// Planes of 4-byte pixels written by streaming stores (the threshold
// lowered to nothing): where a destination row starts on a 32- or 64-byte
// boundary its mean streams out while the row below is scaled (and the row
// below with it, where that is the next destination row), elsewhere they go
// by copies. Rows one after another start at every alignment: strides of
// whole cache lines, and strides 32, 16 or 4 bytes more, or packed rows of
// odd widths; the first row on a line, half a line on, or one pixel on.
// Each matches the closed form, and nothing is written between the rows.
TYPED_TEST(PixelScaling, StreamedPlanesOfFourBytePixelsMatchTheClosedForm) {
  using Sample = TypeParam;
  constexpr int kChannels = static_cast<int>(4 / sizeof(Sample));
  constexpr std::ptrdiff_t kLine = 64 / sizeof(Sample);  // samples of a cache line
  constexpr Sample kGuard = static_cast<Sample>(0x5A5A);
  std::mt19937 rng(77);
  std::vector<Shape> all = {{640, 4, 1280, 9, kChannels},  {100, 7, 300, 20, kChannels},
                            {64, 5, 63, 11, kChannels},    {1900, 3, 1920, 5, kChannels},
                            {1920, 5, 1900, 7, kChannels}, {40, 3, 200, 8, kChannels}};
  // Enlargements by x2, near x2 and x3 both ways, of odd widths and heights.
  for (const auto& [sw, dw] : std::vector<std::pair<int, int>>{
           {33, 66}, {321, 642}, {320, 639}, {321, 641}, {101, 303}, {100, 301}, {7, 15}, {8, 16}})
    for (const auto& [sh, dh] : std::vector<std::pair<int, int>>{{5, 10}, {5, 9}, {6, 13}, {4, 12}})
      all.push_back({sw, sh, dw, dh, kChannels});
  std::uniform_int_distribution<int> length(1, 200);
  for (int i = 0; i < 60; ++i)
    all.push_back({length(rng), length(rng), length(rng), length(rng), kChannels});
  const std::size_t threshold = streamingThreshold();
  setStreamingThreshold(0);
  atEverySimdLevel([&] {
    for (const Shape& s : all) {
      Images<Sample> images(s, rng);
      const std::vector<Sample> expected = images.expected(s, 0.5f);
      const std::ptrdiff_t rowSamples = static_cast<std::ptrdiff_t>(s.dstWidth) * kChannels;
      const std::ptrdiff_t lines = (rowSamples + kLine - 1) / kLine * kLine;
      const std::ptrdiff_t pixel = kChannels, half = kLine / 2, quarter = kLine / 4;
      for (const std::ptrdiff_t stride :
           {lines, lines + half, lines + quarter, lines + pixel, rowSamples})
        for (const std::ptrdiff_t shift : {std::ptrdiff_t{0}, half, pixel}) {
          std::vector<Sample> buffer(
              static_cast<std::size_t>(stride * (s.dstHeight - 1) + rowSamples + 2 * kLine),
              kGuard);
          const std::ptrdiff_t misalignment =
              static_cast<std::ptrdiff_t>(reinterpret_cast<std::uintptr_t>(buffer.data()) % 64 /
                                          sizeof(Sample));
          Sample* dst = buffer.data() + (kLine - misalignment) % kLine + shift;
          ASSERT_EQ(PixelFunctions<Sample>::whole(dst, stride, images.src.rowZero(),
                                                  images.src.stride(), s.srcWidth, s.srcHeight,
                                                  s.dstWidth, s.dstHeight, kChannels, 0.5f),
                    BRESENHAM_SCALER_OK);
          const std::string where = describe(s) + ", stride " + std::to_string(stride) +
                                    ", shifted by " + std::to_string(shift);
          for (int y = 0; y < s.dstHeight; ++y)
            ASSERT_TRUE(std::equal(dst + y * stride, dst + y * stride + rowSamples,
                                   expected.begin() + y * rowSamples))
                << where << ": row " << y;
          std::size_t written = 0;
          for (const Sample sample : buffer) written += sample != kGuard ? 1 : 0;
          std::size_t unguarded = 0;
          for (int y = 0; y < s.dstHeight; ++y)
            for (std::ptrdiff_t i = 0; i < rowSamples; ++i)
              unguarded += dst[y * stride + i] != kGuard ? 1 : 0;
          ASSERT_EQ(written, unguarded) << where << ": samples written between the rows";
        }
    }
  });
  setStreamingThreshold(threshold);
}

TEST(PixelScaling16, AveragesTheLargestSamplesWithoutOverflow) {
  const uint16_t src[] = {65535, 65535, 65535, 65534, 65535, 65535, 65535, 65534};
  uint16_t dst[12];
  // 2 x 2 pixels of 2 channels to 3 x 2: the middle column averages.
  ASSERT_EQ(bresenhamScalePixels16(dst, 6, src, 4, 2, 2, 3, 2, 2, 0.5f), BRESENHAM_SCALER_OK);
  const std::vector<uint16_t> expected = {65535, 65535, 65535, 65534, 65535, 65534,
                                          65535, 65535, 65535, 65534, 65535, 65534};
  EXPECT_EQ(std::vector<uint16_t>(dst, dst + 12), expected);
  // And down: 1 x 2 to 1 x 3, the middle row the mean of two 65535s.
  const uint16_t column[] = {65535, 65535};
  uint16_t tall[3];
  ASSERT_EQ(bresenhamScalePixels16(tall, 1, column, 1, 1, 2, 1, 3, 1, 0.5f), BRESENHAM_SCALER_OK);
  EXPECT_EQ(std::vector<uint16_t>(tall, tall + 3), std::vector<uint16_t>(3, 65535));
}

// Interleaved pixels scale as their channels' planes would, split, scaled
// by bresenhamScalePlane and merged.
TEST(PixelScaling8, EqualsSplittingScalingAndMergingPlanes) {
  std::mt19937 rng(9);
  std::uniform_int_distribution<int> length(1, 120);
  for (int i = 0; i < 100; ++i) {
    const Shape s{length(rng), length(rng), length(rng), length(rng), 1 + i % 4};
    Images<uint8_t> images(s, rng);
    ASSERT_EQ(bresenhamScalePixels(images.dst.rowZero(), images.dst.stride(), images.src.rowZero(),
                                   images.src.stride(), s.srcWidth, s.srcHeight, s.dstWidth,
                                   s.dstHeight, s.channels, 0.5f),
              BRESENHAM_SCALER_OK);
    const std::vector<uint8_t> src = images.src.packed(), dst = images.dst.packed();
    for (int c = 0; c < s.channels; ++c) {
      std::vector<uint8_t> plane, scaled(static_cast<size_t>(s.dstWidth) * s.dstHeight), merged;
      for (size_t k = c; k < src.size(); k += s.channels) plane.push_back(src[k]);
      bresenhamScalePlane(scaled.data(), plane.data(), s.srcWidth, s.srcHeight, s.dstWidth,
                          s.dstHeight, 0.5f);
      for (size_t k = c; k < dst.size(); k += s.channels) merged.push_back(dst[k]);
      ASSERT_EQ(merged, scaled) << describe(s) << " channel " << c;
    }
  }
}

}  // namespace
