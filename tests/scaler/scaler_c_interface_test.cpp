// The C interface's refusals, its frame functions and what it tells about
// itself.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "bresenham_scaler.h"
#include "pixel_functions.h"
#include "scaler_oracle.h"
#include "simd_levels.h"
#include "strided_image.h"

namespace {

// The arguments of one pixel call; a valid one until a case spoils it.
struct PixelCall {
  // Flags and not pointers, because the same case serves 8-bit and 16-bit buffers; callAll turns
  // them into null pointers of the right type.
  bool nullDst = false, nullSrc = false;
  // Strides count samples, not bytes. The rows need 5 * 2 = 10 and 4 * 2 = 8 samples, so these
  // leave 2 and 1 of padding.
  std::ptrdiff_t dstStride = 12, srcStride = 9;
  int srcWidth = 4, srcHeight = 3, dstWidth = 5, dstHeight = 6, channels = 2;
  // The band is half-open: rows 1, 2 and 3 of the 6.
  int firstRow = 1, endRow = 4;
  int threads = 2;
};

// Says which calls a case applies to: the band belongs to the rows function alone and the thread
// count to the threaded one, so a bad value there means nothing to the others.
enum Functions { kAll, kRowsOnly, kThreadedOnly };

// One fault and the code it must give. `spoil` changes a fresh valid call, so the code can come
// from that fault only.
struct Refusal {
  const char* what;
  std::function<void(PixelCall&)> spoil;
  int code;
  Functions functions = kAll;
};

// The stride cases sit just below the valid row lengths: 7 or -7 against 8, and 9 against 10. A
// stride of PTRDIFF_MAX / 2 is long enough for a row, but the third row starts two strides on, at
// PTRDIFF_MAX - 1, and its 8 samples run past the limit. PTRDIFF_MIN has no positive counterpart,
// so its size cannot be found by plain negation. The table is built on the first call and shared
// after that.
const std::vector<Refusal>& refusals() {
  static const std::vector<Refusal> table = {
      {"null destination", [](PixelCall& c) { c.nullDst = true; }, BRESENHAM_SCALER_ERROR_NULL_POINTER},
      {"null source", [](PixelCall& c) { c.nullSrc = true; }, BRESENHAM_SCALER_ERROR_NULL_POINTER},
      {"source width 0", [](PixelCall& c) { c.srcWidth = 0; }, BRESENHAM_SCALER_ERROR_SIZE},
      {"source height -1", [](PixelCall& c) { c.srcHeight = -1; }, BRESENHAM_SCALER_ERROR_SIZE},
      {"destination width 0", [](PixelCall& c) { c.dstWidth = 0; }, BRESENHAM_SCALER_ERROR_SIZE},
      {"destination height 0", [](PixelCall& c) { c.dstHeight = 0; }, BRESENHAM_SCALER_ERROR_SIZE},
      {"0 channels", [](PixelCall& c) { c.channels = 0; }, BRESENHAM_SCALER_ERROR_CHANNELS},
      {"5 channels", [](PixelCall& c) { c.channels = 5; }, BRESENHAM_SCALER_ERROR_CHANNELS},
      {"source stride below a row", [](PixelCall& c) { c.srcStride = 7; }, BRESENHAM_SCALER_ERROR_STRIDE},
      {"negative source stride below a row", [](PixelCall& c) { c.srcStride = -7; }, BRESENHAM_SCALER_ERROR_STRIDE},
      {"destination stride below a row", [](PixelCall& c) { c.dstStride = 9; }, BRESENHAM_SCALER_ERROR_STRIDE},
      {"source stride 0", [](PixelCall& c) { c.srcStride = 0; }, BRESENHAM_SCALER_ERROR_STRIDE},
      {"source rows beyond the address space",
       [](PixelCall& c) { c.srcStride = PTRDIFF_MAX / 2; }, BRESENHAM_SCALER_ERROR_TOO_LARGE},
      {"destination rows beyond the address space",
       [](PixelCall& c) { c.dstStride = PTRDIFF_MIN; }, BRESENHAM_SCALER_ERROR_TOO_LARGE},
      {"band from -1", [](PixelCall& c) { c.firstRow = -1; }, BRESENHAM_SCALER_ERROR_BAND, kRowsOnly},
      {"band ending before it starts", [](PixelCall& c) { c.endRow = 0; }, BRESENHAM_SCALER_ERROR_BAND, kRowsOnly},
      {"band past the last row", [](PixelCall& c) { c.endRow = 7; }, BRESENHAM_SCALER_ERROR_BAND, kRowsOnly},
      {"-1 threads", [](PixelCall& c) { c.threads = -1; }, BRESENHAM_SCALER_ERROR_THREADS, kThreadedOnly},
  };
  return table;
}

// Makes the same call through each function the case applies to and returns their codes. kAll
// gives three, in the order whole, rows, threaded; the other two values give one code each.
template <typename Sample>
std::vector<int> callAll(const PixelCall& c, Functions functions, Sample* dst, const Sample* src) {
  using Call = PixelFunctions<Sample>;
  Sample* d = c.nullDst ? nullptr : dst;
  const Sample* s = c.nullSrc ? nullptr : src;
  std::vector<int> codes;
  const float f = 0.5f;
  if (functions == kAll)
    codes.push_back(Call::whole(d, c.dstStride, s, c.srcStride, c.srcWidth, c.srcHeight,
                                c.dstWidth, c.dstHeight, c.channels, f));
  if (functions != kThreadedOnly)
    codes.push_back(Call::rows(d, c.dstStride, s, c.srcStride, c.srcWidth, c.srcHeight,
                               c.dstWidth, c.dstHeight, c.channels, f, c.firstRow, c.endRow));
  if (functions != kRowsOnly)
    codes.push_back(Call::threaded(d, c.dstStride, s, c.srcStride, c.srcWidth, c.srcHeight,
                                   c.dstWidth, c.dstHeight, c.channels, f, c.threads));
  return codes;
}

// Runs the whole table for one sample type against a single pair of buffers, then shows that the
// unspoiled call is accepted.
template <typename Sample>
void expectRefusals() {
  const PixelCall valid;
  // Buffers for the valid call, which every refusal leaves as they are.
  std::vector<Sample> src(static_cast<size_t>(valid.srcStride) * valid.srcHeight, 7);
  // The source holds only 7s, so any scaled sample would be a 7 and stand out against this fill.
  std::vector<Sample> dst(static_cast<size_t>(valid.dstStride) * valid.dstHeight, 0xA5);
  for (const Refusal& refusal : refusals()) {
    // A new call for each case, so that faults do not pile up.
    PixelCall call;
    refusal.spoil(call);
    for (const int code : callAll(call, refusal.functions, dst.data(), src.data()))
      EXPECT_EQ(code, refusal.code) << refusal.what;
    // Compared after all the calls of a case. The buffer is not refilled between cases, so once
    // one has written, the later cases report it too.
    EXPECT_EQ(dst, std::vector<Sample>(dst.size(), 0xA5)) << refusal.what << " wrote";
  }
  // Shows that the refusals came from the spoiled arguments and not from the base call. It has to
  // follow the loop, because it overwrites the destination.
  for (const int code : callAll(valid, kAll, dst.data(), src.data()))
    EXPECT_EQ(code, BRESENHAM_SCALER_OK);
}

TEST(CInterface, RefusesEveryBadArgumentWritingNothing) {
  expectRefusals<uint8_t>();
  expectRefusals<uint16_t>();
}

// Line buffers of 1 GiB each under an address-space limit of 1 GiB. Not
// under AddressSanitizer, whose shadow memory needs more, nor under qemu,
// which does not apply the limit.
#if !defined(__SANITIZE_ADDRESS__) && !defined(RUNS_UNDER_EMULATOR)
// Exits with 0 if the call returns the out-of-memory code and writes nothing.
[[noreturn]] void scaleBeyondTheAddressSpaceLimit() {
  // Both the soft and the hard limit are set, for the whole process, so this function must run in
  // a child that is about to exit.
  const rlimit limit{rlim_t{1} << 30, rlim_t{1} << 30};
  if (setrlimit(RLIMIT_AS, &limit) != 0) std::_Exit(2);
  const uint8_t src[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  // Far smaller than the row the call is told of. That works only because the call is expected to
  // fail before its first write.
  uint8_t dst[16] = {};
  // With 4 channels one output row is 4 * 2^28 = 2^30 bytes, as much as the entire limit, so a
  // line buffer of that length cannot be had beside what the process already maps.
  const int wide = 1 << 28;  // 2^30 samples a row
  const int code =
      bresenhamScalePixels(dst, std::ptrdiff_t{4} * wide, src, 8, 2, 1, wide, 1, 4, 0.5f);
  for (const uint8_t sample : dst)
    if (sample != 0) std::_Exit(3);
  // The exit status carries the result to the parent: 0 as hoped, 1 for another code, 2 if the
  // limit could not be set, 3 if something was written. _Exit skips destructors and exit handlers,
  // which need not work under the limit.
  std::_Exit(code == BRESENHAM_SCALER_ERROR_OUT_OF_MEMORY ? 0 : 1);
}

// EXPECT_EXIT runs the function in a child process, which keeps the lowered limit away from the
// other tests.
TEST(CInterfaceDeathTest, RunningOutOfMemoryReturnsItsCodeWritingNothing) {
  EXPECT_EXIT(scaleBeyondTheAddressSpaceLimit(), ::testing::ExitedWithCode(0), "");
}
#endif

TEST(CInterface, EmptyBandSucceedsWritingNothing) {
  const uint8_t src[4] = {1, 2, 3, 4};
  uint8_t dst[4] = {9, 9, 9, 9};
  // Row 2 is one past the last of the 2 rows, and still a valid place for a band that holds
  // nothing.
  for (int row : {0, 1, 2})
    EXPECT_EQ(bresenhamScalePixelsRows(dst, 2, src, 2, 2, 2, 2, 2, 1, 0.5f, row, row),
              BRESENHAM_SCALER_OK);
  EXPECT_EQ(std::vector<uint8_t>(dst, dst + 4), std::vector<uint8_t>(4, 9));
}

// A frame and the closed form of each of its planes.
struct FrameSize {
  int srcWidth, srcHeight, dstWidth, dstHeight;
};

// Six chosen sizes, among them single pixels and odd lengths, then 60 drawn ones. The generator is
// seeded here, so repeated calls within a run return the same list.
std::vector<FrameSize> frameSizes() {
  std::vector<FrameSize> sizes = {{1, 1, 1, 1}, {1, 1, 3, 2}, {2, 2, 1, 1}, {3, 3, 5, 5},
                                  {640, 480, 321, 239}, {17, 9, 64, 35}};
  std::mt19937 rng(420);
  std::uniform_int_distribution<int> length(1, 80);
  for (int i = 0; i < 60; ++i) sizes.push_back({length(rng), length(rng), length(rng), length(rng)});
  return sizes;
}

// Rounds up, so an odd length keeps a chroma sample for its last pixel: 5 gives 3, and 1 gives 1
// and not an empty plane.
int half(int length) { return (length + 1) / 2; }

// Makes a randomly filled plane with 0 to 4 of padding and a random last flag. Both draws are
// arguments of one call, whose order of evaluation C++ leaves open, so layouts may differ between
// compilers for the same seed.
StridedImage<uint8_t> planeOf(int width, int height, int channels, std::mt19937& rng) {
  auto plane = StridedImage<uint8_t>::withPadding(width, height, channels,
                                                  static_cast<int>(rng() % 5), rng() % 2 == 1);
  plane.fillRandom(rng);
  return plane;
}

// The planes of a frame, source and destination: full-size luma, then
// chroma planes of half the size each way with `channels` samples a pixel.
struct Frame {
  // Index p means the same plane in `src` and `dst`: 0 is luma, then chroma in the order of
  // `chromaChannels`. I420 passes {1, 1} and NV12 passes {2}.
  Frame(const FrameSize& f, std::initializer_list<int> chromaChannels, std::mt19937& rng)
      : size(std::to_string(f.srcWidth) + "x" + std::to_string(f.srcHeight) + " -> " +
             std::to_string(f.dstWidth) + "x" + std::to_string(f.dstHeight)) {
    src.push_back(planeOf(f.srcWidth, f.srcHeight, 1, rng));
    // The destination starts with random samples as well, so rows left unwritten are very unlikely
    // to match the closed form.
    dst.push_back(planeOf(f.dstWidth, f.dstHeight, 1, rng));
    for (const int channels : chromaChannels) {
      // Source and destination are halved separately, so the chroma ratio can differ from the luma
      // one: 3 x 3 to 5 x 5 has chroma of 2 x 2 to 3 x 3.
      src.push_back(planeOf(half(f.srcWidth), half(f.srcHeight), channels, rng));
      dst.push_back(planeOf(half(f.dstWidth), half(f.dstHeight), channels, rng));
    }
  }
  // Every destination plane is the closed form of its source plane, with
  // its padding untouched.
  void expectEachPlaneByTheClosedForm() const {
    for (size_t p = 0; p < src.size(); ++p) {
      // The oracle reads the source through its own row zero and stride, while the result is
      // compared packed, without padding.
      EXPECT_EQ(dst[p].packed(),
                oraclePixels(src[p].rowZero(), src[p].stride(), src[p].width(), src[p].height(),
                             dst[p].width(), dst[p].height(), src[p].channels(), 0.5f))
          << size << ", plane " << p;
      EXPECT_TRUE(dst[p].paddingIntact()) << size << ", plane " << p;
    }
  }
  std::string size;
  std::vector<StridedImage<uint8_t>> src, dst;
};

TEST(CInterface, I420FramesScaleEachPlaneByTheClosedForm) {
  // Lives outside the lambda, so each level carries on with the sequence and gets new contents for
  // the same list of sizes.
  std::mt19937 rng(21);
  atEverySimdLevel([&] {
    for (const FrameSize& f : frameSizes()) {
      Frame frame(f, {1, 1}, rng);
      // std::tie makes a tuple of references, so these names stand for the images inside `frame`
      // and not for copies.
      auto [dstY, dstU, dstV] = std::tie(frame.dst[0], frame.dst[1], frame.dst[2]);
      auto [srcY, srcU, srcV] = std::tie(frame.src[0], frame.src[1], frame.src[2]);
      // Only the luma sizes are passed; the function has to derive the same rounded-up chroma
      // sizes as half(). A failed ASSERT leaves the lambda before the planes are compared.
      ASSERT_EQ(bresenhamScaleI420(dstY.rowZero(), dstY.stride(), dstU.rowZero(), dstU.stride(),
                                   dstV.rowZero(), dstV.stride(), srcY.rowZero(), srcY.stride(),
                                   srcU.rowZero(), srcU.stride(), srcV.rowZero(), srcV.stride(),
                                   f.srcWidth, f.srcHeight, f.dstWidth, f.dstHeight, 0.5f),
                BRESENHAM_SCALER_OK);
      frame.expectEachPlaneByTheClosedForm();
    }
  });
}

// The chroma plane has two samples a pixel, so the closed form averages U with U and V with V.
// Treating it as a plane of twice the width would mix them.
TEST(CInterface, NV12FramesScaleTheirUVPlaneAsPairs) {
  std::mt19937 rng(12);
  atEverySimdLevel([&] {
    for (const FrameSize& f : frameSizes()) {
      Frame frame(f, {2}, rng);
      auto [dstY, dstUV] = std::tie(frame.dst[0], frame.dst[1]);
      auto [srcY, srcUV] = std::tie(frame.src[0], frame.src[1]);
      ASSERT_EQ(bresenhamScaleNV12(dstY.rowZero(), dstY.stride(), dstUV.rowZero(), dstUV.stride(),
                                   srcY.rowZero(), srcY.stride(), srcUV.rowZero(), srcUV.stride(),
                                   f.srcWidth, f.srcHeight, f.dstWidth, f.dstHeight, 0.5f),
                BRESENHAM_SCALER_OK);
      frame.expectEachPlaneByTheClosedForm();
    }
  });
}

// A refused chroma plane leaves the luma plane unwritten too.
TEST(CInterface, FramesRefuseAnyBadPlaneWritingNoPlane) {
  // Frames go from 5 x 5 to 7 x 7, so chroma goes from 3 x 3 to 4 x 4, and the interleaved rows
  // take 6 and 8 samples. The sources are non-zero, so a write shows up in the zeroed
  // destinations.
  std::vector<uint8_t> srcY(5 * 5, 1), srcU(3 * 3, 2), srcV(3 * 3, 3), srcUV(6 * 3, 4);
  std::vector<uint8_t> dstY(7 * 7, 0), dstU(4 * 4, 0), dstV(4 * 4, 0), dstUV(8 * 4, 0);
  // Leaves open only the U destination and the V source, so that the fault lies in a chroma plane
  // while luma stays valid.
  auto i420 = [&](uint8_t* u, std::ptrdiff_t strideU, const uint8_t* v, std::ptrdiff_t strideV) {
    return bresenhamScaleI420(dstY.data(), 7, u, strideU, dstV.data(), 4, srcY.data(), 5,
                              srcU.data(), 3, v, strideV, 5, 5, 7, 7, 0.5f);
  };
  EXPECT_EQ(i420(nullptr, 4, srcV.data(), 3), BRESENHAM_SCALER_ERROR_NULL_POINTER);
  EXPECT_EQ(i420(dstU.data(), 3, srcV.data(), 3), BRESENHAM_SCALER_ERROR_STRIDE);
  // A negative stride is judged by its size: 2 is less than the 3 samples of a V row.
  EXPECT_EQ(i420(dstU.data(), 4, srcV.data(), -2), BRESENHAM_SCALER_ERROR_STRIDE);
  EXPECT_EQ(i420(dstU.data(), 4, nullptr, 3), BRESENHAM_SCALER_ERROR_NULL_POINTER);
  auto nv12 = [&](const uint8_t* y, std::ptrdiff_t strideUV, int width) {
    return bresenhamScaleNV12(dstY.data(), 7, dstUV.data(), strideUV, y, 5, srcUV.data(), 6,
                              width, 5, 7, 7, 0.5f);
  };
  EXPECT_EQ(nv12(srcY.data(), 7, 5), BRESENHAM_SCALER_ERROR_STRIDE);  // 4 pairs need 8
  EXPECT_EQ(nv12(nullptr, 8, 5), BRESENHAM_SCALER_ERROR_NULL_POINTER);
  EXPECT_EQ(nv12(srcY.data(), 8, 0), BRESENHAM_SCALER_ERROR_SIZE);
  // Must come before the two valid calls below, which fill these planes.
  for (const auto* plane : {&dstY, &dstU, &dstV, &dstUV})
    EXPECT_EQ(*plane, std::vector<uint8_t>(plane->size(), 0));
  EXPECT_EQ(i420(dstU.data(), 4, srcV.data(), 3), BRESENHAM_SCALER_OK);
  EXPECT_EQ(nv12(srcY.data(), 8, 5), BRESENHAM_SCALER_OK);
}

TEST(CInterface, NamesItsLevelVersionAndCodes) {
  atEverySimdLevel([] { EXPECT_STREQ(bresenhamScalerSimdLevel(), simdLevelName(activeSimdLevel())); });
  int major, minor, patch;
  char after;
  // The trailing %c catches anything after the third number: "1.2.3" converts 3 items, a suffix
  // would make it 4, and a missing part fewer than 3.
  EXPECT_EQ(std::sscanf(bresenhamScalerVersion(), "%d.%d.%d%c", &major, &minor, &patch, &after), 3)
      << bresenhamScalerVersion();
  std::set<std::string> texts;
  // Relies on the codes being consecutive, from the threads error as the lowest up to OK.
  for (int code = BRESENHAM_SCALER_ERROR_THREADS; code <= BRESENHAM_SCALER_OK; ++code)
    texts.insert(bresenhamScalerErrorText(code));
  // The set drops duplicates, so nine entries mean nine different texts.
  EXPECT_EQ(texts.size(), 9u);
  EXPECT_EQ(texts.count(bresenhamScalerErrorText(-9)), 0u);
  // Codes just outside either end of the range share one fallback text, which the check above
  // keeps apart from the nine real ones.
  EXPECT_STREQ(bresenhamScalerErrorText(-9), bresenhamScalerErrorText(1));
  EXPECT_STREQ(bresenhamScalerErrorText(BRESENHAM_SCALER_ERROR_OUT_OF_MEMORY), "out of memory");
}

}  // namespace
