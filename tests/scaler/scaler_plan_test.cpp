// Plans made once and run on many images: the same bytes as the pixel
// functions over random shapes, strides and bands at every SIMD level, the
// refusals, and one plan run by several threads at once.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "bresenham_scaler.h"
#include "pixel_functions.h"
#include "scaler_oracle.h"
#include "simd_levels.h"
#include "strided_image.h"

namespace {

// Destroys the plan when its handle goes out of scope, including when a failed ASSERT returns
// early. unique_ptr skips the deleter for a null pointer, so a handle left empty by a refused
// creation needs no special case.
struct PlanDeleter {
  void operator()(BresenhamScalerPlan* plan) const { bresenhamScalerPlanDestroy(plan); }
};
using PlanHandle = std::unique_ptr<BresenhamScalerPlan, PlanDeleter>;

// Everything a plan is fixed to when it is made, except the sample size, which planOf takes from
// its template argument. Strides and bands belong to each run.
struct Shape {
  int srcWidth, srcHeight, dstWidth, dstHeight, channels;
  float midFactor;
};

std::string describe(const Shape& s) {
  return std::to_string(s.srcWidth) + "x" + std::to_string(s.srcHeight) + " -> " +
         std::to_string(s.dstWidth) + "x" + std::to_string(s.dstHeight) + " of " +
         std::to_string(s.channels);
}

// Uses EXPECT because ASSERT needs a function returning void. The pointer starts as null, so a
// refused creation, which must leave it as it was, gives an empty handle and not a wild one.
template <typename Sample>
PlanHandle planOf(const Shape& s) {
  BresenhamScalerPlan* plan = nullptr;
  EXPECT_EQ(bresenhamScalerPlanCreate(&plan, s.srcWidth, s.srcHeight, s.dstWidth, s.dstHeight,
                                      s.channels, sizeof(Sample), s.midFactor),
            BRESENHAM_SCALER_OK);
  return PlanHandle(plan);
}

// Each call draws a new layout from rng, a padding argument of 0 to 7 and a direction, so two
// calls of the same size seldom agree in stride. Whoever needs two images laid out alike must copy
// one.
template <typename Sample>
StridedImage<Sample> imageOf(int width, int height, int channels, std::mt19937& rng) {
  return StridedImage<Sample>::withPadding(width, height, channels, static_cast<int>(rng() % 8),
                                           rng() % 2 == 1);
}

// Small and random shapes, halvings (the straight-row walk), and rows long
// enough for the vector routes and streaming-free large copies.
std::vector<Shape> shapes() {
  std::vector<Shape> all = {{1, 1, 1, 1, 1, 0.5f},     {64, 48, 32, 24, 1, 0.5f},
                            {640, 480, 320, 240, 1, 0.5f}, {64, 48, 32, 24, 4, 0.5f},
                            {3, 2, 700, 5, 3, 0.75f},  {700, 5, 3, 2, 2, 0.5f},
                            {1920, 4, 1900, 3, 4, 0.5f}};
  // Halvings about the block sizes of the straight-row kernels (32 and 64
  // destination samples), short rows masked, longer ones overlapping.
  for (int w : {1, 2, 31, 32, 33, 63, 64, 65, 97, 128, 129})
    all.push_back({2 * w, 6, w, 3, 1, 0.5f});
  // A fixed seed gives both sample types and every SIMD level the same list: 7 shapes by hand, 11
  // halvings and 120 random ones.
  std::mt19937 rng(2525);
  std::uniform_int_distribution<int> length(1, 90), channels(1, 4);
  for (int i = 0; i < 120; ++i)
    all.push_back({length(rng), length(rng), length(rng), length(rng), channels(rng),
                   rng() % 3 == 0 ? 0.75f : 0.5f});
  return all;
}

// Empty, since it only carries the type: each typed test below is built once for uint8_t and once
// for uint16_t, which makes plans of 1 and of 2 bytes a sample.
template <typename Sample>
class PlanScaling : public ::testing::Test {};
using SampleTypes = ::testing::Types<uint8_t, uint16_t>;
TYPED_TEST_SUITE(PlanScaling, SampleTypes);

// A random band of each shape, by the plan and by the Rows function, on
// images of random padding and direction; the whole image by the threaded
// run too.
TYPED_TEST(PlanScaling, EqualsThePixelFunctionsByteForByteAtEveryLevel) {
  using Sample = TypeParam;
  const std::vector<Shape> all = shapes();
  // Lives outside the lambda, so its sequence runs on from one level to the next and the levels
  // see different samples, layouts and bands of the same shapes.
  std::mt19937 rng(25);
  atEverySimdLevel([&] {
    for (const Shape& s : all) {
      const PlanHandle plan = planOf<Sample>(s);
      auto src = imageOf<Sample>(s.srcWidth, s.srcHeight, s.channels, rng);
      src.fillRandom(rng);
      auto byPlan = imageOf<Sample>(s.dstWidth, s.dstHeight, s.channels, rng);
      // Copied before either run, so both destinations start with the same stride, direction,
      // padding and contents. Only then can the whole buffers be compared below, which also covers
      // the rows outside the band and the padding.
      auto byCall = byPlan;
      // The remainder by dstHeight + 1 lets both ends reach dstHeight, and equal draws give an
      // empty band. For a height of 3, draws of 3 and 1 are swapped into the band 1 to 3, which is
      // rows 1 and 2. Without the swap the run would be refused with the band error.
      int first = static_cast<int>(rng() % (s.dstHeight + 1));
      int end = static_cast<int>(rng() % (s.dstHeight + 1));
      if (first > end) std::swap(first, end);
      // A third of the draws are replaced by the full height, because random ends seldom cover a
      // tall image completely.
      if (rng() % 3 == 0) first = 0, end = s.dstHeight;
      ASSERT_EQ(bresenhamScalerPlanRun(plan.get(), byPlan.rowZero(), byPlan.stride(),
                                       src.rowZero(), src.stride(), first, end),
                BRESENHAM_SCALER_OK);
      ASSERT_EQ(PixelFunctions<Sample>::rows(byCall.rowZero(), byCall.stride(), src.rowZero(),
                                             src.stride(), s.srcWidth, s.srcHeight, s.dstWidth,
                                             s.dstHeight, s.channels, s.midFactor, first, end),
                BRESENHAM_SCALER_OK);
      ASSERT_EQ(byPlan.buffer(), byCall.buffer()) << describe(s) << " rows " << first << " to " << end;
      // This image has a layout of its own, so its packed samples are compared, not its buffer.
      // The expected values come from the closed form, a check that does not depend on the plan
      // and the pixel functions agreeing with each other.
      auto threaded = imageOf<Sample>(s.dstWidth, s.dstHeight, s.channels, rng);
      ASSERT_EQ(bresenhamScalerPlanRunThreaded(plan.get(), threaded.rowZero(), threaded.stride(),
                                               src.rowZero(), src.stride(), 2),
                BRESENHAM_SCALER_OK);
      ASSERT_EQ(threaded.packed(), oraclePixels(src.rowZero(), src.stride(), s.srcWidth,
                                                s.srcHeight, s.dstWidth, s.dstHeight, s.channels,
                                                s.midFactor))
          << describe(s);
      ASSERT_TRUE(threaded.paddingIntact()) << describe(s);
    }
  });
}

// One plan, several threads, each scaling an image of its own over and
// over into fresh buffers; a large image splits into bands on the pool's
// workers as well. The expected rows come from the pixel functions, which
// the test above holds to the plan.
TYPED_TEST(PlanScaling, RunsOnSeveralThreadsAtOnce) {
  using Sample = TypeParam;
  constexpr int kThreads = 4, kRounds = 3;
  for (const Shape& s : {Shape{61, 47, 130, 95, 3, 0.5f}, Shape{1200, 900, 1700, 1250, 1, 0.5f}}) {
    const PlanHandle plan = planOf<Sample>(s);
    std::mt19937 rng(100);
    // Both vectors are filled before the first thread starts and only read afterwards, so the
    // threads need no lock. The reference src below is used only within its own round of the loop,
    // as a later push_back may move the elements.
    std::vector<StridedImage<Sample>> sources;
    std::vector<std::vector<Sample>> expected;
    for (int t = 0; t < kThreads; ++t) {
      sources.push_back(imageOf<Sample>(s.srcWidth, s.srcHeight, s.channels, rng));
      sources.back().fillRandom(rng);
      const StridedImage<Sample>& src = sources.back();
      auto dst = imageOf<Sample>(s.dstWidth, s.dstHeight, s.channels, rng);
      EXPECT_EQ(PixelFunctions<Sample>::whole(dst.rowZero(), dst.stride(), src.rowZero(),
                                              src.stride(), s.srcWidth, s.srcHeight, s.dstWidth,
                                              s.dstHeight, s.channels, s.midFactor),
                BRESENHAM_SCALER_OK);
      expected.push_back(dst.packed());
    }
    // One inner vector for each thread, with the outer one sized in advance. A single vector<bool>
    // would pack the flags of several threads into shared words, and their writes would race.
    std::vector<std::vector<bool>> agreed(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
      // t is captured by value because the loop goes on changing it. The rest is captured by
      // reference and stays alive until the joins below.
      threads.emplace_back([&, t] {
        // A generator for each thread, since drawing changes its state and a shared one would
        // race.
        std::mt19937 layouts(200 + t);
        const StridedImage<Sample>& src = sources[t];
        for (int round = 0; round < kRounds; ++round) {
          auto dst = imageOf<Sample>(s.dstWidth, s.dstHeight, s.channels, layouts);
          // Threads 0 and 2 take the plain run and threads 1 and 3 the threaded one, so both entry
          // points can overlap on the same plan.
          const int code = t % 2 == 0 ? bresenhamScalerPlanRun(plan.get(), dst.rowZero(),
                                                                dst.stride(), src.rowZero(),
                                                                src.stride(), 0, s.dstHeight)
                                      : bresenhamScalerPlanRunThreaded(plan.get(), dst.rowZero(),
                                                                       dst.stride(), src.rowZero(),
                                                                       src.stride(), 2);
          // Results are recorded here and checked by the main thread after the joins.
          agreed[t].push_back(code == BRESENHAM_SCALER_OK && dst.packed() == expected[t] &&
                              dst.paddingIntact());
        }
      });
    }
    for (std::thread& thread : threads) thread.join();
    // Comparing with exactly kRounds true values also fails if a round left no entry.
    for (int t = 0; t < kThreads; ++t)
      EXPECT_EQ(agreed[t], std::vector<bool>(kRounds, true)) << describe(s) << ", thread " << t;
  }
}

// Refusals of making a plan: *plan stays as it was.
TEST(PlanRefusals, MakingOne) {
  struct Case {
    const char* what;
    int srcWidth, srcHeight, dstWidth, dstHeight, channels, bytesPerSample, code;
  };
  // The last case breaks the width, the channels and the sample size together and expects the size
  // error, which pins down the order of the checks.
  const Case cases[] = {
      {"source width 0", 0, 3, 5, 6, 2, 1, BRESENHAM_SCALER_ERROR_SIZE},
      {"source height -1", 4, -1, 5, 6, 2, 1, BRESENHAM_SCALER_ERROR_SIZE},
      {"destination width 0", 4, 3, 0, 6, 2, 2, BRESENHAM_SCALER_ERROR_SIZE},
      {"destination height 0", 4, 3, 5, 0, 2, 1, BRESENHAM_SCALER_ERROR_SIZE},
      {"0 channels", 4, 3, 5, 6, 0, 1, BRESENHAM_SCALER_ERROR_CHANNELS},
      {"5 channels", 4, 3, 5, 6, 5, 2, BRESENHAM_SCALER_ERROR_CHANNELS},
      {"0 bytes a sample", 4, 3, 5, 6, 1, 0, BRESENHAM_SCALER_ERROR_CHANNELS},
      {"3 bytes a sample", 4, 3, 5, 6, 1, 3, BRESENHAM_SCALER_ERROR_CHANNELS},
      {"size before channels", 0, 3, 5, 6, 0, 3, BRESENHAM_SCALER_ERROR_SIZE},
  };
  for (const Case& c : cases) {
    // The pointer holds its own address: a value that is not null and that no creation would
    // return, so the check below can tell a plan left alone from one reset to null. It is never
    // dereferenced.
    BresenhamScalerPlan* untouched = reinterpret_cast<BresenhamScalerPlan*>(&untouched);
    BresenhamScalerPlan* plan = untouched;
    EXPECT_EQ(bresenhamScalerPlanCreate(&plan, c.srcWidth, c.srcHeight, c.dstWidth, c.dstHeight,
                                        c.channels, c.bytesPerSample, 0.5f),
              c.code)
        << c.what;
    EXPECT_EQ(plan, untouched) << c.what;
  }
  EXPECT_EQ(bresenhamScalerPlanCreate(nullptr, 4, 3, 5, 6, 2, 1, 0.5f),
            BRESENHAM_SCALER_ERROR_NULL_POINTER);
}

// Refusals of running one, in the order of the pixel functions, writing
// nothing.
TEST(PlanRefusals, RunningOne) {
  const PlanHandle plan = planOf<uint8_t>({4, 3, 5, 6, 2, 0.5f});
  // A source row holds 4 * 2 = 8 samples and a destination row 5 * 2 = 10, so strides 9 and 12
  // leave padding of 1 and 2. In the cases below, 7 and -9 fall short of those rows.
  std::vector<uint8_t> src(9 * 3, 7), dst(12 * 6, 0xA5);
  struct Case {
    const char* what;
    const BresenhamScalerPlan* plan;
    bool nullDst, nullSrc;
    std::ptrdiff_t dstStride, srcStride;
    int firstRow, endRow, threads, code;
  };
  const BresenhamScalerPlan* p = plan.get();
  // Each case spoils one argument of an otherwise valid call. With a source stride of PTRDIFF_MAX
  // / 2, the third row would start at PTRDIFF_MAX - 1, and its 8 samples would end beyond what a
  // ptrdiff_t can hold.
  const Case cases[] = {
      {"null plan", nullptr, false, false, 12, 9, 0, 6, 1, BRESENHAM_SCALER_ERROR_NULL_POINTER},
      {"null destination", p, true, false, 12, 9, 0, 6, 1, BRESENHAM_SCALER_ERROR_NULL_POINTER},
      {"null source", p, false, true, 12, 9, 0, 6, 1, BRESENHAM_SCALER_ERROR_NULL_POINTER},
      {"source stride below a row", p, false, false, 12, 7, 0, 6, 1, BRESENHAM_SCALER_ERROR_STRIDE},
      {"negative destination stride below a row", p, false, false, -9, 9, 0, 6, 1,
       BRESENHAM_SCALER_ERROR_STRIDE},
      {"source rows beyond the address space", p, false, false, 12, PTRDIFF_MAX / 2, 0, 6, 1,
       BRESENHAM_SCALER_ERROR_TOO_LARGE},
      {"band from -1", p, false, false, 12, 9, -1, 6, 1, BRESENHAM_SCALER_ERROR_BAND},
      {"band past the last row", p, false, false, 12, 9, 2, 7, 1, BRESENHAM_SCALER_ERROR_BAND},
      {"band ending before it starts", p, false, false, 12, 9, 3, 2, 1, BRESENHAM_SCALER_ERROR_BAND},
      {"-1 threads", p, false, false, 12, 9, 0, 6, -1, BRESENHAM_SCALER_ERROR_THREADS},
  };
  for (const Case& c : cases) {
    uint8_t* d = c.nullDst ? nullptr : dst.data();
    const uint8_t* s = c.nullSrc ? nullptr : src.data();
    // The plain run takes no thread count and the threaded one no band, so the -1 threads case
    // goes only to the threaded run, the band cases only to the plain one, and the others to both.
    const bool whole = c.firstRow == 0 && c.endRow == 6;
    if (c.threads == 1) {
      EXPECT_EQ(bresenhamScalerPlanRun(c.plan, d, c.dstStride, s, c.srcStride, c.firstRow, c.endRow),
                c.code)
          << c.what;
    }
    if (whole) {
      EXPECT_EQ(bresenhamScalerPlanRunThreaded(c.plan, d, c.dstStride, s, c.srcStride, c.threads),
                c.code)
          << c.what << ", threaded";
    }
    EXPECT_EQ(dst, std::vector<uint8_t>(dst.size(), 0xA5)) << c.what << " wrote";
  }
  // An empty band within the image is accepted, unlike the band 3 to 2 above, which is refused.
  EXPECT_EQ(bresenhamScalerPlanRun(p, dst.data(), 12, src.data(), 9, 2, 2), BRESENHAM_SCALER_OK);
  EXPECT_EQ(dst, std::vector<uint8_t>(dst.size(), 0xA5)) << "an empty band wrote";
  // The same plan, buffers and strides succeed here, which shows that each refusal above came from
  // the one argument changed.
  EXPECT_EQ(bresenhamScalerPlanRun(p, dst.data(), 12, src.data(), 9, 0, 6), BRESENHAM_SCALER_OK);
  bresenhamScalerPlanDestroy(nullptr);  // does nothing
}

}  // namespace
