// The threaded form of the pixel functions on one and on two threads: large
// destinations, where two threads should take little more than half the
// time unless memory bandwidth caps them, and small images, which should run
// on the calling thread and lose nothing. Beside each case, a copy on two
// threads of as many bytes as the case moves, the bandwidth it is held to
// where memory caps it. Wall-clock times.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "bench_images.h"
#include "bresenham_scaler.h"
#include "source_rows.h"
#include "split_threads.h"

namespace {

// The bytes a case must move: the source rows the rule reads, whole, and
// the destination.
double bytesMoved(int srcWidth, int srcHeight, int dstWidth, int dstHeight, int channels) {
  const double rowBytes = static_cast<double>(srcWidth) * channels;
  return rowBytes * static_cast<double>(bresenhamRowsRead(srcHeight, dstHeight)) +
         static_cast<double>(dstWidth) * dstHeight * channels;
}

void ThreadedPixels(benchmark::State& state) {
  const int srcWidth = static_cast<int>(state.range(0)), srcHeight = static_cast<int>(state.range(1));
  const int dstWidth = static_cast<int>(state.range(2)), dstHeight = static_cast<int>(state.range(3));
  const int channels = static_cast<int>(state.range(4)), threads = static_cast<int>(state.range(5));
  const cv::Mat src = makeImage(srcWidth, srcHeight, CV_8UC(channels), false, 1);
  cv::Mat dst = makeImage(dstWidth, dstHeight, CV_8UC(channels), false, 2);
  for (auto _ : state) {
    const int code = bresenhamScalePixelsThreaded(dst.data, sampleStride(dst), src.data,
                                                  sampleStride(src), srcWidth, srcHeight, dstWidth,
                                                  dstHeight, channels, 0.5f, threads);
    if (code != 0) {
      state.SkipWithError(("returned " + std::to_string(code)).c_str());
      break;
    }
    benchmark::DoNotOptimize(dst.data);
    benchmark::ClobberMemory();
  }
  const double dstBytes = static_cast<double>(dst.total() * dst.elemSize());
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * dstBytes));
  // Read by the table, to set against the measured bandwidth.
  state.counters["bresenhamBytesMoved"] = bytesMoved(srcWidth, srcHeight, dstWidth, dstHeight, channels);
}

// A memcpy on two threads (the caller's and one kept helper, as the
// scaler's pool keeps its own) that reads and writes as many bytes in all as
// the case moves: half of them copied from one buffer into another.
void ThreadedCopy(benchmark::State& state) {
  const double moved = bytesMoved(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)),
                                  static_cast<int>(state.range(2)), static_cast<int>(state.range(3)),
                                  static_cast<int>(state.range(4)));
  const std::size_t bytes = static_cast<std::size_t>(moved / 2) & ~std::size_t{63};
  const std::unique_ptr<uint8_t[]> from(new uint8_t[bytes]), to(new uint8_t[bytes]);
  std::memset(from.get(), 1, bytes);
  std::memset(to.get(), 0, bytes);
  HelperThread helper;
  const std::size_t half = (bytes / 2) & ~std::size_t{63};
  for (auto _ : state) {
    helper.runBeside([&] { std::memcpy(to.get() + half, from.get() + half, bytes - half); },
                     [&] { std::memcpy(to.get(), from.get(), half); });
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * 2 * bytes));
  state.counters["bytesMoved"] = static_cast<double>(2 * bytes);
}

// Destinations of 1920 x 1080 and more: enlargements, and shrinks from
// 3840 x 2160 and 9580 x 6387; then small images, below the size at which
// the threaded form should stay on the calling thread. Each case on one
// thread, on two, then the copy of its bytes on two.
[[maybe_unused]] const bool registered = [] {
  const std::vector<std::string> names{"srcW", "srcH", "dstW", "dstH", "channels", "threads"};
  const int cases[][4] = {
      {1920, 1080, 3840, 2160}, {1920, 1080, 9580, 5389}, {1920, 1280, 9580, 6387},
      {3840, 2160, 1920, 1080}, {9580, 6387, 1920, 1280}, {3840, 2160, 2560, 1440},
      {640, 480, 320, 240},     {320, 240, 640, 480},     {160, 120, 480, 360},
  };
  for (const auto& c : cases) {
    for (const int channels : {1, 3}) {
      // Process CPU time too: on a machine whose cores are busy with other
      // work, the wall time cannot show what two threads gain, but the CPU
      // time of both against that of one shows what splitting costs.
      for (const int threads : {1, 2})
        benchmark::RegisterBenchmark("ThreadedPixels", ThreadedPixels)
            ->ArgNames(names)
            ->Args({c[0], c[1], c[2], c[3], channels, threads})
            ->UseRealTime()
            ->MeasureProcessCPUTime();
      if (c[2] * c[3] >= 1920 * 1080)  // small images stay on one thread
        benchmark::RegisterBenchmark("ThreadedCopy", ThreadedCopy)
            ->ArgNames(names)
            ->Args({c[0], c[1], c[2], c[3], channels, 2})
            ->UseRealTime();
    }
  }
  return true;
}();

}  // namespace
