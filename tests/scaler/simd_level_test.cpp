// The SIMD levels: the library finds every level the CPU has, each level
// takes its own routes, and every level matches the closed form on rows
// wide enough for its widest windows and on planes written by streaming
// stores.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#if defined(__riscv) && defined(__linux__)
#include <sys/auxv.h>
#if defined(__riscv_vector)
#define RISCV_HAS_V true
#else
#define RISCV_HAS_V ((getauxval(AT_HWCAP) & (1UL << ('V' - 'A'))) != 0)
#endif
#endif

#include "bresenham_scaler.h"
#include "route_table.h"
#include "scaler_oracle.h"
#include "simd_levels.h"
#include "streaming_copy.h"

namespace {

bool tableHasRowsFor(SimdLevel level) {
  int rows = 0;
  const RouteRow* table = routeTable(&rows);
  return std::any_of(table, table + rows, [&](const RouteRow& row) { return row.level == level; });
}

Samples randomSamples(std::mt19937& rng, size_t count) {
  std::uniform_int_distribution<int> sample(0, 255);
  Samples samples(count);
  for (auto& s : samples) s = static_cast<uint8_t>(sample(rng));
  return samples;
}

// What the CPU itself reports, asked without the library.
std::vector<SimdLevel> levelsTheCpuHas() {
  std::vector<SimdLevel> levels{SimdLevel::Portable};
#if defined(__x86_64__)
  if (__builtin_cpu_supports("ssse3")) levels.push_back(SimdLevel::Ssse3);
  if (__builtin_cpu_supports("avx2")) levels.push_back(SimdLevel::Avx2);
  if (__builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vbmi") &&
      __builtin_cpu_supports("avx512vbmi2") && __builtin_cpu_supports("avx512vl"))
    levels.push_back(SimdLevel::Avx512);
#elif defined(__aarch64__)
  levels.push_back(SimdLevel::Neon);
#elif defined(__wasm_simd128__)
  levels.push_back(SimdLevel::WasmSimd128);
#elif defined(__riscv)
  // The V bit of the kernel's hardware capabilities, or a build for V.
  if (RISCV_HAS_V) levels.push_back(SimdLevel::Rvv);
#endif
  return levels;
}

TEST(SimdLevels, EveryLevelTheCpuHasIsRunByTheTests) {
  EXPECT_EQ(supportedSimdLevels(), levelsTheCpuHas());
  std::vector<SimdLevel> exercised;
  atEverySimdLevel([&] { exercised.push_back(activeSimdLevel()); });
  EXPECT_EQ(exercised, levelsTheCpuHas());
}

#if !defined(__EMSCRIPTEN__)  // the module under Node has no files of the host
// docs/library.md shows the route table row by row: every row this build
// has is there, in the table's order.
TEST(SimdLevels, TheDocsShowTheRouteTable) {
  std::ifstream file(SCALER_DOCS_DIR "/library.md");
  ASSERT_TRUE(file) << "cannot read " SCALER_DOCS_DIR "/library.md";
  const std::string docs{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  int rows = 0;
  const RouteRow* table = routeTable(&rows);
  std::size_t from = 0;
  for (int r = 0; r < rows; ++r) {
    const RouteRow& row = table[r];
    const std::string line = std::string("| ") +
                             (row.level == kEveryLevel ? "every level" : simdLevelName(row.level)) +
                             " | " + (row.pixels == PixelClass::Samples8 ? "8-bit samples" : "pixels") +
                             " | " + row.condition + " | " + rowRouteName(row.route) + " |\n";
    const std::size_t at = docs.find(line, from);
    EXPECT_NE(at, std::string::npos) << "docs/library.md lacks, after the rows before it:\n" << line;
    if (at != std::string::npos) from = at + line.size();
  }
}
#endif

TEST(SimdLevels, EachLevelTakesItsOwnRoutes) {
  struct Expected {
    SimdLevel level;
    RowRoute shrink;   // 640 -> 212
    RowRoute enlarge;  // 212 -> 640
  };
  const Expected table[] = {
      {SimdLevel::Portable, RowRoute::Walkers, RowRoute::Walkers},
      {SimdLevel::Ssse3, RowRoute::Shuffles, RowRoute::Shuffles},
      {SimdLevel::Avx2, RowRoute::ChunkShuffles, RowRoute::WindowShuffles},
      {SimdLevel::Avx512, RowRoute::Compress, RowRoute::Permute},
      {SimdLevel::Neon, RowRoute::Shuffles, RowRoute::Shuffles},
      {SimdLevel::WasmSimd128, RowRoute::Shuffles, RowRoute::Shuffles},
      {SimdLevel::Rvv, RowRoute::Shuffles, RowRoute::Shuffles},
  };
  for (const Expected& e : table) {
    // A level takes the routes of its own rows in the route table, which
    // has rows only for the levels this build has kernels for.
    if (!tableHasRowsFor(e.level)) {
      EXPECT_EQ(makeRowPlan(212, 640, 0.5f, e.level).route, RowRoute::Walkers);
      continue;
    }
    EXPECT_EQ(makeRowPlan(640, 212, 0.5f, e.level).route, e.shrink) << simdLevelName(e.level);
    EXPECT_EQ(makeRowPlan(212, 640, 0.5f, e.level).route, e.enlarge) << simdLevelName(e.level);
    EXPECT_EQ(makeRowPlan(640, 640, 0.5f, e.level).route, RowRoute::Copy);
  }
#if SCALER_HAS_X86
  // The widest level's maps are sized to the row: 8K rows of 4-byte pixels
  // are 30,720 samples.
  EXPECT_EQ(makeRowPlan(30720, 7680, 0.5f, SimdLevel::Avx512).route, RowRoute::Compress);
  EXPECT_EQ(makeRowPlan(7680, 30720, 0.5f, SimdLevel::Avx512).route, RowRoute::Permute);
#endif
}

#if SCALER_HAS_X86
// Pixels of 2 to 4 bytes at the AVX2 level take 32-bit lanes, fetched by
// the narrowest way that every group of eight fits (exact doublings their
// own way); 6-byte pixels 64-bit lanes, by gathers at every shape.
TEST(SimdLevels, PixelsOfTwoToSixBytesTakeLanesAtTheAvx2Level) {
  struct Expected {
    int srcWidth, dstWidth;
    PixelLanePlan::Fetch fetch;
  };
  const Expected table[] = {
      {640, 1281, PixelLanePlan::Fetch::Window},     {1900, 1920, PixelLanePlan::Fetch::Window},
      {1920, 1900, PixelLanePlan::Fetch::TwoWindows}, {1280, 640, PixelLanePlan::Fetch::EverySecond},
      {1920, 640, PixelLanePlan::Fetch::ThreeWindows}, {2560, 640, PixelLanePlan::Fetch::FourWindows},
      {3192, 640, PixelLanePlan::Fetch::Gather},
  };
  for (const Expected& e : table)
    for (const auto& [channels, sampleBytes] :
         {std::pair{4, 1}, std::pair{2, 2}, std::pair{3, 1}, std::pair{2, 1}, std::pair{1, 2}}) {
      const RowPlan plan =
          makeRowPlan(e.srcWidth, e.dstWidth, 0.5f, SimdLevel::Avx2, channels, sampleBytes);
      EXPECT_EQ(plan.route, RowRoute::Lanes) << e.srcWidth << " -> " << e.dstWidth;
      // 2-byte pixels take the two windows' 16 pixels as words.
      const bool words = e.fetch == PixelLanePlan::Fetch::TwoWindows && channels * sampleBytes == 2;
      EXPECT_EQ(columnsOf<PixelLanePlan>(plan).fetch, words ? PixelLanePlan::Fetch::Words : e.fetch)
          << e.srcWidth << " -> " << e.dstWidth;
    }
  // Exact doublings of 2- and 4-byte pixels interleave pixels and means.
  using Fetch = PixelLanePlan::Fetch;
  for (const auto& [channels, sampleBytes, fetch] :
       {std::tuple{4, 1, Fetch::Doubling}, std::tuple{1, 2, Fetch::Doubling},
        std::tuple{2, 1, Fetch::Doubling}, std::tuple{3, 1, Fetch::Window}})
    EXPECT_EQ(columnsOf<PixelLanePlan>(makeRowPlan(640, 1280, 0.5f, SimdLevel::Avx2, channels, sampleBytes)).fetch,
              fetch)
        << channels << " x " << sampleBytes;
  for (const Expected& e : table) {
    const RowPlan plan = makeRowPlan(e.srcWidth, e.dstWidth, 0.5f, SimdLevel::Avx2, 3, 2);
    EXPECT_EQ(plan.route, RowRoute::Lanes) << e.srcWidth << " -> " << e.dstWidth;
    EXPECT_EQ(columnsOf<PixelLanePlan>(plan).fetch, PixelLanePlan::Fetch::Gather);
  }
  EXPECT_EQ(makeRowPlan(640, 1280, 0.5f, SimdLevel::Ssse3, 4, 1).route, RowRoute::Walkers);
}

// At the AVX-512 level, 4-byte pixels take lanes in groups of 16, each
// fetch over 16-pixel windows, but where those would gather and in the
// mildest enlargements (groups of 8 then, by the AVX2 kernels), and byte
// maps in shrinks by less than x2; 2-, 3- and 6-byte pixels take lanes in
// shrinks by x2 and more, byte maps otherwise.
TEST(SimdLevels, PixelsTakeLanesOfSixteenAtTheAvx512Level) {
  using Fetch = PixelLanePlan::Fetch;
  struct Expected {
    int srcWidth, dstWidth;
    Fetch fetch;
    int group;
    bool partnersInWindow;
  };
  const Expected table[] = {
      {640, 1281, Fetch::Window, 16, true},        {5120, 7680, Fetch::Window, 16, true},
      {100, 107, Fetch::Window, 16, true},         {1900, 1920, Fetch::Window, 8, false},
      {1280, 640, Fetch::EverySecond, 16, false},  {640, 1280, Fetch::Doubling, 16, false},
      {1920, 640, Fetch::ThreeWindows, 16, false}, {2560, 640, Fetch::FourWindows, 16, false},
      {3192, 640, Fetch::Gather, 8, false},
  };
  for (const Expected& e : table)
    for (const auto& [channels, sampleBytes] : {std::pair{4, 1}, std::pair{2, 2}}) {
      const RowPlan plan =
          makeRowPlan(e.srcWidth, e.dstWidth, 0.5f, SimdLevel::Avx512, channels, sampleBytes);
      EXPECT_EQ(plan.route, e.group == 16 ? RowRoute::WideLanes : RowRoute::Lanes)
          << e.srcWidth << " -> " << e.dstWidth;
      EXPECT_EQ(columnsOf<PixelLanePlan>(plan).fetch, e.fetch) << e.srcWidth << " -> " << e.dstWidth;
      EXPECT_EQ(columnsOf<PixelLanePlan>(plan).groupPixels, e.group) << e.srcWidth << " -> " << e.dstWidth;
      EXPECT_EQ(columnsOf<PixelLanePlan>(plan).partnersInWindow, e.partnersInWindow)
          << e.srcWidth << " -> " << e.dstWidth;
    }
  for (const auto& [channels, sampleBytes] : {std::pair{4, 1}, std::pair{2, 2}})
    for (const auto& [srcWidth, dstWidth] : {std::pair{1920, 1900}, std::pair{1920, 1000}})
      EXPECT_EQ(makeRowPlan(srcWidth, dstWidth, 0.5f, SimdLevel::Avx512, channels, sampleBytes)
                    .route,
                RowRoute::Compress);
  for (const auto& [channels, sampleBytes] :
       {std::pair{2, 1}, std::pair{1, 2}, std::pair{3, 1}, std::pair{3, 2}}) {
    EXPECT_EQ(makeRowPlan(1920, 640, 0.5f, SimdLevel::Avx512, channels, sampleBytes).route,
              RowRoute::Lanes);
    EXPECT_EQ(columnsOf<PixelLanePlan>(makeRowPlan(1280, 640, 0.5f, SimdLevel::Avx512, channels, sampleBytes)).groupPixels,
              8);
    EXPECT_EQ(makeRowPlan(1920, 1900, 0.5f, SimdLevel::Avx512, channels, sampleBytes).route,
              RowRoute::Compress);
    EXPECT_EQ(makeRowPlan(640, 1281, 0.5f, SimdLevel::Avx512, channels, sampleBytes).route,
              RowRoute::Permute);
  }
}
#endif

// Widths about the limits of the routes: where the compress and permute
// maps once stopped (16,384 samples), the 16-bit permute lanes (32,768),
// rows of 8K frames of 4-byte pixels, and odd widths where a 64-byte
// window meets the end of the row.
TEST(SimdLevels, WideRowsMatchTheClosedForm) {
  std::mt19937 rng(99);
  std::vector<std::pair<int, int>> widths = {
      {16384, 4001}, {16385, 4001}, {16383, 16382}, {20000, 19999}, {64, 63},  {65, 64},
      {127, 126},    {129, 128},    {130, 65},      {191, 64},      {100, 32767}, {100, 32768},
      {1000, 32767}, {63, 127},     {65, 129},      {3192, 640},    {9580, 1920}, {1920, 9580},
      {30720, 15360}, {30720, 7681}, {15360, 30720}, {7681, 30721}, {16385, 16449}, {65599, 65537}};
  std::uniform_int_distribution<int> width(1, 20000);
  for (int i = 0; i < 200; ++i) widths.emplace_back(width(rng), width(rng));
  atEverySimdLevel([&] {
    for (const auto& [srcWidth, dstWidth] : widths) {
      const Samples src = randomSamples(rng, srcWidth);
      Samples dst(dstWidth);
      bresenhamScaleRow(dst.data(), src.data(), srcWidth, dstWidth, 0.5f);
      ASSERT_EQ(dst, oracleRow(src.data(), srcWidth, dstWidth, 0.5f)) << srcWidth << " -> " << dstWidth;
    }
  });
}

// Planes written by streaming stores, at every level: any plane once the
// threshold is lowered to nothing, and one beyond the real threshold.
TEST(SimdLevels, StreamedPlanesMatchTheClosedForm) {
  std::mt19937 rng(5);
  const std::size_t threshold = streamingThreshold();
  setStreamingThreshold(0);
  std::uniform_int_distribution<int> length(1, 300);
  std::vector<std::array<int, 4>> sizes;
  for (int i = 0; i < 150; ++i) sizes.push_back({length(rng), length(rng), length(rng), length(rng)});
  atEverySimdLevel([&] {
    for (const auto& [sw, sh, dw, dh] : sizes) {
      const Samples src = randomSamples(rng, static_cast<size_t>(sw) * sh);
      Samples dst(static_cast<size_t>(dw) * dh);
      bresenhamScalePlane(dst.data(), src.data(), sw, sh, dw, dh, 0.5f);
      ASSERT_EQ(dst, oraclePlane(src, sw, sh, dw, dh, 0.5f)) << sw << "x" << sh << " -> " << dw << "x" << dh;
    }
  });
  setStreamingThreshold(threshold);

  const int sw = 1001, sh = 701, dw = 7003, dh = 5001;  // 35 MB, odd widths
  ASSERT_GT(static_cast<size_t>(dw) * dh, streamingThreshold());
  const Samples src = randomSamples(rng, static_cast<size_t>(sw) * sh);
  const Samples expected = oraclePlane(src, sw, sh, dw, dh, 0.5f);
  atEverySimdLevel([&] {
    Samples dst(expected.size());
    bresenhamScalePlane(dst.data(), src.data(), sw, sh, dw, dh, 0.5f);
    ASSERT_TRUE(dst == expected);
  });
}

// Shrinks by two and more of sources beyond the threshold, whose walks ask
// for the next rows ahead, with destinations under it (so not streamed):
// whole, and in two bands that end where the prefetches would pass them.
TEST(SimdLevels, ShrinksOfSourcesBeyondTheCacheMatchTheClosedForm) {
  std::mt19937 rng(11);
  const std::size_t threshold = streamingThreshold();
  constexpr std::size_t kThreshold = 4096;
  setStreamingThreshold(kThreshold);
  std::uniform_int_distribution<int> length(60, 400), factor(2, 9), channels(1, 4);
  // Shrinks by whole factors too, whose rows are straight.
  std::vector<std::array<int, 5>> shapes = {
      {128, 64, 64, 32, 2}, {90, 60, 45, 30, 3}, {99, 60, 33, 20, 4}, {250, 100, 50, 20, 1}};
  while (shapes.size() < 64) {
    const int c = channels(rng), sw = length(rng), sh = length(rng);
    const int dw = std::max(1, sw / factor(rng) + (shapes.size() % 3 == 0)), dh = sh / factor(rng);
    if (dh < 1 || static_cast<std::size_t>(dw) * dh * c > kThreshold) continue;
    shapes.push_back({sw, sh, dw, dh, c});
  }
  atEverySimdLevel([&] {
    for (const auto& [sw, sh, dw, dh, c] : shapes) {
      const Samples src = randomSamples(rng, static_cast<size_t>(sw) * sh * c);
      const Samples expected = oraclePixels(src.data(), sw * c, sw, sh, dw, dh, c, 0.5f);
      Samples whole(expected.size()), banded(expected.size());
      ASSERT_EQ(bresenhamScalePixels(whole.data(), dw * c, src.data(), sw * c, sw, sh, dw, dh, c, 0.5f),
                BRESENHAM_SCALER_OK);
      const int middle = dh / 2;
      for (const auto& [first, end] : {std::pair<int, int>{0, middle}, {middle, dh}})
        ASSERT_EQ(bresenhamScalePixelsRows(banded.data(), dw * c, src.data(), sw * c, sw, sh, dw,
                                           dh, c, 0.5f, first, end),
                  BRESENHAM_SCALER_OK);
      const std::string where = std::to_string(sw) + "x" + std::to_string(sh) + " -> " +
                                std::to_string(dw) + "x" + std::to_string(dh) + ", " +
                                std::to_string(c) + " channels";
      ASSERT_TRUE(whole == expected) << where;
      ASSERT_TRUE(banded == expected) << where << ", in bands";
    }
  });
  setStreamingThreshold(threshold);
}

}  // namespace
