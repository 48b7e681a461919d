// The kernel of streamed planes that scales the row below, averages it
// into the scan line and streams the mean (and the row below) out to
// destination rows, against the reference kernel that makes the same two
// lines: at every level, for rows of 4-byte pixels placed at every
// alignment, in exact-size buffers so that the sanitizer build catches a
// store past a row's end.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "kernel_table.h"
#include "row_kernels.h"
#include "simd_levels.h"

namespace {

// A destination row `offset` bytes past a 64-byte boundary, at the end of
// its allocation; the bytes before it and the row itself hold guards.
template <typename Sample>
class PlacedRow {
 public:
  static constexpr uint8_t kGuard = 0xC3;

  PlacedRow(std::size_t samples, std::size_t offset)
      : offset_(offset),
        bytes_(samples * sizeof(Sample)),
        memory_(static_cast<uint8_t*>(::operator new(offset + bytes_, std::align_val_t{64}))) {
    std::memset(memory_.get(), kGuard, offset_ + bytes_);
  }
  Sample* data() { return reinterpret_cast<Sample*>(memory_.get() + offset_); }
  std::vector<Sample> samples() {
    return std::vector<Sample>(data(), data() + bytes_ / sizeof(Sample));
  }
  bool untouched() const { return allGuards(0, offset_ + bytes_); }
  bool headUntouched() const { return allGuards(0, offset_); }

 private:
  struct Free {
    void operator()(uint8_t* at) const { ::operator delete(at, std::align_val_t{64}); }
  };
  bool allGuards(std::size_t from, std::size_t to) const {
    for (std::size_t i = from; i < to; ++i)
      if (memory_.get()[i] != kGuard) return false;
    return true;
  }

  std::size_t offset_, bytes_;
  std::unique_ptr<uint8_t, Free> memory_;
};

template <typename Sample>
std::vector<Sample> randomRow(std::mt19937& rng, std::size_t samples) {
  std::uniform_int_distribution<int> sample(0, (1 << (8 * sizeof(Sample))) - 1);
  std::vector<Sample> row(samples);
  for (Sample& s : row) s = static_cast<Sample>(sample(rng));
  return row;
}

template <typename Sample>
class StreamedMeans : public ::testing::Test {};
using SampleTypes = ::testing::Types<uint8_t, uint16_t>;
TYPED_TEST_SUITE(StreamedMeans, SampleTypes);

// The lines are the reference kernel's; each row the kernel reports written
// (the mean, then the row below) is its line, the others and the bytes
// before each row are untouched. Rows on 64-byte boundaries of a Lanes plan
// at the AVX2 and AVX-512 levels are both written, so that the comparisons
// run on the streamed pass there.
TYPED_TEST(StreamedMeans, MatchTheReferenceAndWriteTheRowsTheyReport) {
  using Sample = TypeParam;
  constexpr int kChannels = static_cast<int>(4 / sizeof(Sample));
  // Odd widths; x2, near x2, x3 and near x3; the mildest enlargements (groups
  // of 8 at the AVX-512 level too); rows shorter than a line, of one line,
  // and ending at every place in a line; shrinks.
  std::vector<std::pair<int, int>> widths = {
      {1, 1},     {3, 7},     {8, 16},     {16, 32},    {33, 66},     {641, 1282}, {640, 1279},
      {641, 1281}, {101, 303}, {100, 301},  {333, 1000}, {1900, 1920}, {1001, 1003}, {9, 100},
      {1920, 9580}, {1920, 1900}, {1920, 640}, {640, 320}, {999, 201}};
  for (int dw = 17; dw <= 48; ++dw) widths.push_back({dw / 2 + 1, dw});
  const std::vector<std::size_t> outOffsets = {0, 32, 16, 4, 60};
  const std::vector<std::optional<std::size_t>> belowOffsets = {std::nullopt, 0, 32, 16, 4};
  std::mt19937 rng(31);
  atEverySimdLevel([&] {
    const SimdLevel level = activeSimdLevel();
    const auto kernel = planeKernelsFor<Sample>(kChannels).scaleBelowAndAverageStreamed;
    ASSERT_NE(kernel, nullptr);
    for (const auto& [srcWidth, dstWidth] : widths) {
      const RowPlan plan =
          makeRowPlan(srcWidth, dstWidth, 0.5f, level, kChannels, static_cast<int>(sizeof(Sample)));
      const std::size_t samples = static_cast<std::size_t>(dstWidth) * kChannels;
      const std::vector<Sample> upper =
          randomRow<Sample>(rng, static_cast<std::size_t>(srcWidth) * kChannels);
      const std::vector<Sample> below = randomRow<Sample>(rng, upper.size());
      std::vector<Sample> scaled(samples), mean(samples), belowScaled(samples);
      scaleRowReference(scaled.data(), upper.data(), plan);
      mean = scaled;
      scaleBelowAndAverageReference(mean.data(), belowScaled.data(), below.data(), plan);
      for (const std::size_t outOffset : outOffsets)
        for (const std::optional<std::size_t>& belowOffset : belowOffsets) {
          const std::string where = std::to_string(srcWidth) + " -> " + std::to_string(dstWidth) +
                                    ", rows at " + std::to_string(outOffset) + " and " +
                                    (belowOffset ? std::to_string(*belowOffset) : "none");
          std::vector<Sample> scan = scaled;
          std::vector<Sample> ahead = randomRow<Sample>(rng, samples);
          PlacedRow<Sample> out(samples, outOffset);
          std::optional<PlacedRow<Sample>> outBelow;
          if (belowOffset) outBelow.emplace(samples, *belowOffset);
          const int written = kernel(scan.data(), ahead.data(), below.data(), out.data(),
                                     outBelow ? outBelow->data() : nullptr, plan);
          ASSERT_GE(written, 0) << where;
          ASSERT_LE(written, outBelow ? 2 : 1) << where;
          if ((plan.route == RowRoute::Lanes || plan.route == RowRoute::WideLanes) &&
              (level == SimdLevel::Avx2 || level == SimdLevel::Avx512) && outOffset == 0 &&
              belowOffset == std::size_t{0}) {
            ASSERT_EQ(written, 2) << where;
          }
          if (written == 0) {
            ASSERT_EQ(scan, scaled) << where;
            ASSERT_TRUE(out.untouched()) << where;
          } else {
            ASSERT_EQ(scan, mean) << where;
            ASSERT_EQ(ahead, belowScaled) << where;
            ASSERT_EQ(out.samples(), mean) << where;
            ASSERT_TRUE(out.headUntouched()) << where;
          }
          if (outBelow && written == 2) {
            ASSERT_EQ(outBelow->samples(), belowScaled) << where;
            ASSERT_TRUE(outBelow->headUntouched()) << where;
          } else if (outBelow) {
            ASSERT_TRUE(outBelow->untouched()) << where;
          }
        }
    }
  });
}

}  // namespace
