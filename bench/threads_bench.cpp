// The threaded form of the pixel functions on one and on two threads: large
// destinations, where two threads should take little more than half the
// time unless memory bandwidth caps them, and small images, which should run
// on the calling thread and lose nothing. Wall-clock times.
#include <benchmark/benchmark.h>

#include <string>

#include <opencv2/core.hpp>

#include "bench_images.h"
#include "bresenham_scaler.h"
#include "source_rows.h"

namespace {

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
  const double rowBytes = static_cast<double>(srcWidth) * channels;
  const double dstBytes = static_cast<double>(dst.total() * dst.elemSize());
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * dstBytes));
  // Read by the table, to set against the measured bandwidth.
  state.counters["bresenhamBytesMoved"] =
      rowBytes * static_cast<double>(bresenhamRowsRead(srcHeight, dstHeight)) + dstBytes;
}

// Destinations of 1920 x 1080 and more: enlargements, and shrinks from
// 3840 x 2160 and 9580 x 6387; then small images, below the size at which
// the threaded form should stay on the calling thread.
void threadCases(benchmark::internal::Benchmark* bench) {
  bench->ArgNames({"srcW", "srcH", "dstW", "dstH", "channels", "threads"});
  const int cases[][4] = {
      {1920, 1080, 3840, 2160}, {1920, 1080, 9580, 5389}, {1920, 1280, 9580, 6387},
      {3840, 2160, 1920, 1080}, {9580, 6387, 1920, 1280}, {3840, 2160, 2560, 1440},
      {640, 480, 320, 240},     {320, 240, 640, 480},     {160, 120, 480, 360},
  };
  for (const auto& c : cases)
    for (const int channels : {1, 3})
      for (const int threads : {1, 2}) bench->Args({c[0], c[1], c[2], c[3], channels, threads});
}

// Process CPU time too: on a machine whose cores are busy with other work,
// the wall time cannot show what two threads gain, but the CPU time of both
// against that of one shows what splitting costs.
BENCHMARK(ThreadedPixels)->Apply(threadCases)->UseRealTime()->MeasureProcessCPUTime();

}  // namespace
