// The streaming core against the library, its golden model: every output
// frame must equal bresenhamScalePixels of its input frame byte for byte,
// whatever the sizes, the stalls on either side and the frames around it.
#include <bresenham_scaler.h>
#include <bresenham_scaler_stream.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "Vstream_c1p1.h"
#include "Vstream_c1p2.h"
#include "Vstream_c2p1.h"
#include "Vstream_c2p2.h"
#include "Vstream_c3p1.h"
#include "Vstream_c3p2.h"
#include "Vstream_c4p1.h"
#include "Vstream_c4p2.h"
#include "icarus_bench.h"
#include "stream_bench.h"

namespace {

constexpr int kMaxWidth = 1920;  // the models' MAX_WIDTH

// Limits of the random frames: the Verilator models run a few million
// clocks a second, Icarus some fifty thousand, so its frames are smaller
// and fewer (the same shapes, the same stalls, the same checks).
struct FrameLimits {
  int frames;                 // random frames per stall pattern
  int srcWidth, srcHeight, dstWidth, dstHeight;
  bool allPortLimits;         // frames at the ports' limits at every channel count and factor
};
constexpr FrameLimits kVerilatorLimits{100, 600, 300, kMaxWidth, 300, true};
constexpr FrameLimits kIcarusLimits{16, 96, 40, 160, 40, false};

template <typename M, int C, int P>
struct Verilated {
  static constexpr int channels = C;
  static constexpr int pixelsPerClock = P;
  static constexpr FrameLimits limits = kVerilatorLimits;
  static std::string name() { return ""; }
  static StreamBench<M> bench() { return StreamBench<M>(C, P); }
};

template <int C, int P>
struct Icarus {
  static constexpr int channels = C;
  static constexpr int pixelsPerClock = P;
  static constexpr FrameLimits limits = kIcarusLimits;
  static std::string name() { return "icarus_"; }
  static IcarusBench bench() {
    return IcarusBench(C, P, std::string(HDL_ICARUS_DIR "/stream_bench_c") + std::to_string(C) +
                                 "p" + std::to_string(P) + ".vvp");
  }
};

using Variants = ::testing::Types<
    Verilated<Vstream_c1p1, 1, 1>, Verilated<Vstream_c2p1, 2, 1>, Verilated<Vstream_c3p1, 3, 1>,
    Verilated<Vstream_c4p1, 4, 1>, Verilated<Vstream_c1p2, 1, 2>, Verilated<Vstream_c2p2, 2, 2>,
    Verilated<Vstream_c3p2, 3, 2>, Verilated<Vstream_c4p2, 4, 2>, Icarus<1, 1>, Icarus<2, 1>,
    Icarus<3, 1>, Icarus<4, 1>, Icarus<1, 2>, Icarus<2, 2>, Icarus<3, 2>, Icarus<4, 2>>;

struct VariantNames {
  template <typename V>
  static std::string GetName(int) {
    return V::name() + std::to_string(V::channels) + "ch_" + std::to_string(V::pixelsPerClock) +
           "ppc";
  }
};

// One frame as software would send it: thresholds from the mid-point factor.
StreamFrame makeFrame(int srcWidth, int srcHeight, int dstWidth, int dstHeight, float midFactor,
                      int channels, std::mt19937_64& random) {
  StreamFrame frame;
  frame.srcWidth = srcWidth;
  frame.srcHeight = srcHeight;
  frame.dstWidth = dstWidth;
  frame.dstHeight = dstHeight;
  frame.widthThreshold = bresenhamStreamThreshold(dstWidth, midFactor);
  frame.heightThreshold = bresenhamStreamThreshold(dstHeight, midFactor);
  frame.pixels.resize(static_cast<std::size_t>(srcWidth) * srcHeight * channels);
  for (uint8_t& sample : frame.pixels) sample = static_cast<uint8_t>(random());
  return frame;
}

std::vector<uint8_t> expectedOutput(const StreamFrame& frame, float midFactor, int channels) {
  std::vector<uint8_t> dst(static_cast<std::size_t>(frame.dstWidth) * frame.dstHeight * channels);
  const int status = bresenhamScalePixels(dst.data(), frame.dstWidth * channels, frame.pixels.data(),
                                          frame.srcWidth * channels, frame.srcWidth, frame.srcHeight,
                                          frame.dstWidth, frame.dstHeight, channels, midFactor);
  EXPECT_EQ(status, BRESENHAM_SCALER_OK);
  return dst;
}

// The output beats of a well-formed frame: tlast on each row's last beat.
std::vector<bool> expectedLasts(const StreamFrame& frame, int pixelsPerClock) {
  const int perRow = frame.dstWidth / pixelsPerClock;
  std::vector<bool> lasts;
  for (int y = 0; y < frame.dstHeight; ++y)
    for (int b = 0; b < perRow; ++b) lasts.push_back(b == perRow - 1);
  return lasts;
}

// A length of 1 to about 100, or a whole or any factor of another length.
int randomLength(std::mt19937_64& random, int other, int multiple, int limit) {
  std::uniform_int_distribution<int> kind(0, 5);
  int length = 1;
  switch (kind(random)) {
    case 0: length = 1 + static_cast<int>(random() % 8); break;
    case 1: length = 1 + static_cast<int>(random() % 100); break;
    case 2: length = other; break;
    case 3: length = other * (2 + static_cast<int>(random() % 6)); break;         // x2 to x7
    case 4: length = std::max(1, other / (2 + static_cast<int>(random() % 7))); break;
    default: length = 1 + static_cast<int>(random() % (2 * other + 1)); break;
  }
  length = std::min(length, limit);
  if (multiple == 2) length = std::max(2, length & ~1);
  return length;
}

const float kMidFactors[] = {0.5f, 0.5f, 0.5f, 0.75f, 1.0f, 0.6f, 2.5f, 0.3f, -1.0f,
                             std::numeric_limits<float>::quiet_NaN()};

template <typename V>
class ScalerStreamTest : public ::testing::Test {
 protected:
  static constexpr int channels = V::channels;
  static constexpr int ppc = V::pixelsPerClock;

  StreamFrame frame(int srcWidth, int srcHeight, int dstWidth, int dstHeight, float midFactor) {
    return makeFrame(srcWidth, srcHeight, dstWidth, dstHeight, midFactor, channels, random_);
  }

  StreamFrame randomFrame(float midFactor) {
    constexpr FrameLimits limits = V::limits;
    const int srcWidth = randomLength(random_, 1 + static_cast<int>(random_() % 64), ppc, limits.srcWidth);
    const int srcHeight = randomLength(random_, 1 + static_cast<int>(random_() % 48), 1, limits.srcHeight);
    const int dstWidth = randomLength(random_, srcWidth, ppc, limits.dstWidth);
    const int dstHeight = randomLength(random_, srcHeight, 1, limits.dstHeight);
    return frame(srcWidth, srcHeight, dstWidth, dstHeight, midFactor);
  }

  BenchRun stream(const std::vector<StreamFrame>& frames, const std::vector<StreamBeat>& beats,
                  Stalls stalls) {
    uint64_t work = 0;
    for (const StreamFrame& f : frames)
      work += static_cast<uint64_t>(f.srcWidth) * f.srcHeight + static_cast<uint64_t>(f.dstWidth) * f.dstHeight;
    auto bench = V::bench();
    const double slowest = std::min(stalls.validChance, stalls.readyChance);
    return bench.run(beats, frames, stalls, random_(),
                     static_cast<uint64_t>(4.0 * work / slowest) + 200 * frames.size() + 10000);
  }

  std::vector<StreamBeat> beatsOfAll(const std::vector<StreamFrame>& frames) {
    std::vector<StreamBeat> beats;
    for (std::size_t i = 0; i < frames.size(); ++i) {
      const std::vector<StreamBeat> more = beatsOf(frames[i], channels, ppc, i);
      beats.insert(beats.end(), more.begin(), more.end());
    }
    return beats;
  }

  // Each good frame's output, in order, exactly; a dropped frame may leave
  // a partial output frame (never a whole one of its own size or more).
  void expectOutputs(const BenchRun& run, const std::vector<StreamFrame>& frames,
                     const std::vector<float>& midFactors, const std::vector<bool>& good) {
    ASSERT_FALSE(run.hung) << "the core stopped after " << run.clocks << " clocks";
    std::size_t out = 0;
    for (std::size_t i = 0; i < frames.size(); ++i) {
      const StreamFrame& f = frames[i];
      SCOPED_TRACE("frame " + std::to_string(i) + ": " + std::to_string(f.srcWidth) + "x" +
                   std::to_string(f.srcHeight) + " to " + std::to_string(f.dstWidth) + "x" +
                   std::to_string(f.dstHeight) + ", mid-point factor " +
                   std::to_string(midFactors[i]));
      const std::size_t size = static_cast<std::size_t>(f.dstWidth) * f.dstHeight * channels;
      if (!good[i]) {
        // Skip its partial output, unless that is the next good frame's.
        if (out < run.outputs.size() && run.outputs[out].bytes.size() < size) {
          std::size_t nextGood = i + 1;
          while (nextGood < frames.size() && !good[nextGood]) ++nextGood;
          const bool isNext =
              nextGood < frames.size() &&
              run.outputs[out].bytes == expectedOutput(frames[nextGood], midFactors[nextGood], channels);
          if (!isNext) ++out;
        }
        continue;
      }
      ASSERT_LT(out, run.outputs.size()) << "missing output frame";
      EXPECT_EQ(run.outputs[out].bytes, expectedOutput(f, midFactors[i], channels));
      EXPECT_EQ(run.outputs[out].lasts, expectedLasts(f, ppc));
      ++out;
    }
    EXPECT_EQ(out, run.outputs.size()) << "more output frames than input frames";
  }

  std::mt19937_64 random_{20261216 + 31 * channels + ppc};
};

TYPED_TEST_SUITE(ScalerStreamTest, Variants, VariantNames);

TYPED_TEST(ScalerStreamTest, RandomFramesBackToBackWithStalls) {
  const Stalls stallsList[] = {{1.0, 1.0}, {0.5, 1.0}, {1.0, 0.4}, {0.7, 0.6}};
  for (const Stalls& stalls : stallsList) {
    std::vector<StreamFrame> frames;
    std::vector<float> factors;
    for (int i = 0; i < TypeParam::limits.frames; ++i) {
      const float factor = kMidFactors[this->random_() % std::size(kMidFactors)];
      frames.push_back(this->randomFrame(factor));
      factors.push_back(factor);
    }
    const BenchRun run = this->stream(frames, this->beatsOfAll(frames), stalls);
    SCOPED_TRACE("valid chance " + std::to_string(stalls.validChance) + ", ready chance " +
                 std::to_string(stalls.readyChance));
    this->expectOutputs(run, frames, factors, std::vector<bool>(frames.size(), true));
  }
}

// Shapes that the random frames reach only by chance.
TYPED_TEST(ScalerStreamTest, EdgeSizes) {
  constexpr int p = TestFixture::ppc;
  struct Sizes { int sw, sh, dw, dh; };
  const Sizes table[] = {
      {p, 1, p, 1},          {p, 1, 8 * p, 9},      {4 * p, 1, p, 1},       {p, 7, p, 1},
      {p, 1, 5 * p, 1},      {2 * p, 2, 9 * p, 9},  {16 * p, 16, p, 1},     {5 * p, 3, 7 * p, 5},
      {8 * p, 8, 3 * p, 3},  {3 * p, 40, 3 * p, 7}, {2 * p, 2, 40 * p, 40}, {30 * p, 2, 2 * p, 30},
      {2 * p, 30, 30 * p, 2}, {600, 4, 2 * p, 3},   {2 * p, 3, kMaxWidth, 4}, {9 * p, 9, 9 * p, 9},
  };
  // The ports' limits: 65,535 source pixels a row, source and destination
  // rows. Under Icarus (which takes some 15 s for these) at one channel and
  // one factor: the counters are the same at every channel count.
  const Sizes portLimits[] = {{65536 - p, 2, 2 * p, 3}, {p, 65535, p, 2}, {p, 2, p, 65535}};
  const bool whole = TypeParam::limits.allPortLimits;
  std::vector<StreamFrame> frames;
  std::vector<float> factors;
  auto add = [&](const Sizes& s, float factor) {
    frames.push_back(this->frame(s.sw, s.sh, s.dw, s.dh, factor));
    factors.push_back(factor);
  };
  for (const Sizes& s : table)
    for (float factor : {0.5f, 1.0f}) add(s, factor);
  if (whole || TestFixture::channels == 1)
    for (const Sizes& s : portLimits)
      for (float factor : {0.5f, 1.0f})
        if (whole || factor == 0.5f) add(s, factor);
  const BenchRun run = this->stream(frames, this->beatsOfAll(frames), {0.8, 0.8});
  this->expectOutputs(run, frames, factors, std::vector<bool>(frames.size(), true));
}

// A tlast in the wrong place, a missing one, a frame cut short by the next
// tuser and sizes the core cannot take: each such frame is dropped, and
// the frames around it come out whole.
TYPED_TEST(ScalerStreamTest, MalformedFramesAreDropped) {
  constexpr int p = TestFixture::ppc;
  for (const Stalls stalls : {Stalls{1.0, 1.0}, Stalls{0.6, 0.5}}) {
    std::vector<StreamFrame> frames;
    std::vector<float> factors;
    std::vector<bool> good;
    std::vector<StreamBeat> beats;
    auto add = [&](const StreamFrame& f, bool ok, auto&& spoil) {
      std::vector<StreamBeat> more = beatsOf(f, this->channels, p, frames.size());
      spoil(more);
      beats.insert(beats.end(), more.begin(), more.end());
      frames.push_back(f);
      factors.push_back(0.5f);
      good.push_back(ok);
    };
    auto none = [](std::vector<StreamBeat>&) {};
    for (int round = 0; round < 3; ++round) {
      const bool grow = round != 1;
      add(this->frame(6 * p, 5, grow ? 14 * p : 4 * p, grow ? 11 : 3, 0.5f), true, none);
      // tlast early in row 2.
      add(this->frame(6 * p, 5, 10 * p, grow ? 7 : 2, 0.5f), false,
          [](std::vector<StreamBeat>& b) { b[2 * 6 + 3].last = true; });
      add(this->frame(4 * p, 4, 3 * p, 9, 0.5f), true, none);
      // No tlast at the end of row 1.
      add(this->frame(5 * p, 4, grow ? 8 * p : 2 * p, 6, 0.5f), false,
          [](std::vector<StreamBeat>& b) { b[2 * 5 - 1].last = false; });
      add(this->frame(7 * p, 3, 2 * p, 2, 0.5f), true, none);
      // Cut short in row 3 by the next frame's tuser.
      add(this->frame(8 * p, 6, grow ? 16 * p : 3 * p, 9, 0.5f), false,
          [](std::vector<StreamBeat>& b) { b.resize(3 * 8 + 5); });
      add(this->frame(3 * p, 3, 9 * p, 3, 0.5f), true, none);
      // Cut short in its very first row.
      add(this->frame(8 * p, 6, 5 * p, 4, 0.5f), false,
          [](std::vector<StreamBeat>& b) { b.resize(2); });
      add(this->frame(2 * p, 2, 2 * p, 2, 0.5f), true, none);
      // Sizes the core refuses: a destination row wider than MAX_WIDTH, a
      // zero size, and (two pixels per clock) an odd width.
      StreamFrame wide = this->frame(4 * p, 2, 2, 2, 0.5f);
      wide.dstWidth = kMaxWidth + 2;
      add(wide, false, none);
      StreamFrame empty = this->frame(4 * p, 2, 2, 2, 0.5f);
      empty.dstHeight = 0;
      add(empty, false, none);
      if (p == 2) {
        StreamFrame odd = this->frame(4, 2, 4, 2, 0.5f);
        odd.dstWidth = 5;
        add(odd, false, none);
      }
      add(this->frame(5 * p, 5, 4 * p, 6, 0.5f), true, none);
    }
    const BenchRun run = this->stream(frames, beats, stalls);
    // A refused frame gives no output at all.
    std::size_t goodCount = 0;
    for (bool ok : good) goodCount += ok;
    EXPECT_LE(run.outputs.size(), frames.size());
    EXPECT_GE(run.outputs.size(), goodCount);
    this->expectOutputs(run, frames, factors, good);
  }
}

}  // namespace

namespace {

// Full-size frames at full rate: one beat per clock on the busier side
// (the input when shrinking, the output when enlarging), but for the
// set-up at the frame's start and the first row coming in.
template <typename Model, int channels, int ppc>
void expectFullRate(int srcWidth, int srcHeight, int dstWidth, int dstHeight) {
  std::mt19937_64 random(srcWidth * 7 + dstWidth);
  const std::vector<StreamFrame> frames = {
      makeFrame(srcWidth, srcHeight, dstWidth, dstHeight, 0.5f, channels, random)};
  StreamBench<Model> bench(channels, ppc);
  const BenchRun run = bench.run(beatsOf(frames[0], channels, ppc, 0), frames, {1.0, 1.0}, 1,
                                 20'000'000);
  ASSERT_FALSE(run.hung);
  ASSERT_EQ(run.outputs.size(), 1u);
  EXPECT_EQ(run.outputs[0].bytes, expectedOutput(frames[0], 0.5f, channels));
  const uint64_t inBeats = static_cast<uint64_t>(srcWidth) * srcHeight / ppc;
  const uint64_t outBeats = static_cast<uint64_t>(dstWidth) * dstHeight / ppc;
  const uint64_t busier = std::max(inBeats, outBeats);
  std::printf("%dx%d to %dx%d at %d pixel(s) per clock: %llu clocks for %llu beats on the busier side\n",
              srcWidth, srcHeight, dstWidth, dstHeight, ppc,
              static_cast<unsigned long long>(run.lastOutputClock + 1),
              static_cast<unsigned long long>(busier));
  // Priming: the set-up's divisions and one source row.
  const uint64_t priming = 100 + static_cast<uint64_t>(srcWidth) / ppc + 2 * dstWidth / ppc;
  EXPECT_LE(run.lastOutputClock + 1, busier + priming);
}

TEST(ScalerStreamFullHd, ShrinkTo720pAtTwoPixelsPerClock) {
  expectFullRate<Vstream_c3p2, 3, 2>(1920, 1080, 1280, 720);
}

TEST(ScalerStreamFullHd, EnlargeTo1080pAtTwoPixelsPerClock) {
  expectFullRate<Vstream_c3p2, 3, 2>(960, 540, 1920, 1080);
}

TEST(ScalerStreamFullHd, ShrinkTo720pAtOnePixelPerClock) {
  expectFullRate<Vstream_c3p1, 3, 1>(1920, 1080, 1280, 720);
}

}  // namespace
