// Plane scaling side by side: the Bresenham scaler, OpenCV's resize (one
// thread) and libyuv's ScalePlane, with a memcpy of the destination as the
// memory-bandwidth limit. Throughput is destination bytes per second.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <libyuv/scale.h>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "bresenham_scaler.h"

namespace {

struct PlaneBuffers {
  cv::Mat src;
  cv::Mat dst;
};

PlaneBuffers makePlanes(int srcWidth, int srcHeight, int dstWidth, int dstHeight) {
  PlaneBuffers planes{cv::Mat(srcHeight, srcWidth, CV_8UC1),
                      cv::Mat(dstHeight, dstWidth, CV_8UC1)};
  cv::randu(planes.src, 0, 256);
  return planes;
}

void setThroughput(benchmark::State& state, const cv::Mat& dst) {
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(dst.total()));
}

template <typename Scale>
void runCase(benchmark::State& state, Scale scale) {
  PlaneBuffers planes = makePlanes(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)),
                                   static_cast<int>(state.range(2)), static_cast<int>(state.range(3)));
  for (auto _ : state) {
    scale(planes.src, planes.dst);
    benchmark::DoNotOptimize(planes.dst.data);
    benchmark::ClobberMemory();
  }
  setThroughput(state, planes.dst);
}

void Bresenham(benchmark::State& state) {
  runCase(state, [](const cv::Mat& src, cv::Mat& dst) {
    bresenhamScalePlane(dst.data, src.data, src.cols, src.rows, dst.cols, dst.rows, 0.5f);
  });
}

void OpenCvNearest(benchmark::State& state) {
  cv::setNumThreads(1);
  runCase(state, [](const cv::Mat& src, cv::Mat& dst) {
    cv::resize(src, dst, dst.size(), 0, 0, cv::INTER_NEAREST);
  });
}

void OpenCvLinear(benchmark::State& state) {
  cv::setNumThreads(1);
  runCase(state, [](const cv::Mat& src, cv::Mat& dst) {
    cv::resize(src, dst, dst.size(), 0, 0, cv::INTER_LINEAR);
  });
}

template <libyuv::FilterMode filter>
void LibyuvScalePlane(benchmark::State& state) {
  runCase(state, [](const cv::Mat& src, cv::Mat& dst) {
    libyuv::ScalePlane(src.data, static_cast<int>(src.step[0]), src.cols, src.rows, dst.data,
                       static_cast<int>(dst.step[0]), dst.cols, dst.rows, filter);
  });
}

// The memory-bandwidth limit: copying a destination-sized buffer, made and
// touched before the timing starts.
void MemcpyDestination(benchmark::State& state) {
  PlaneBuffers planes = makePlanes(1, 1, static_cast<int>(state.range(2)),
                                   static_cast<int>(state.range(3)));
  const std::vector<uint8_t> source(planes.dst.total(), 1);
  for (auto _ : state) {
    std::memcpy(planes.dst.data, source.data(), source.size());
    benchmark::DoNotOptimize(planes.dst.data);
    benchmark::ClobberMemory();
  }
  setThroughput(state, planes.dst);
}

// The sweep's size classes (499 % is its largest), both ways, from 640 x 480
// and 1920 x 1080. The widths are rounded to multiples of 4 as the sweep
// rounds them.
void sizeClasses(benchmark::internal::Benchmark* bench) {
  bench->ArgNames({"srcW", "srcH", "dstW", "dstH"});
  for (const auto& full : {std::pair{640, 480}, std::pair{1920, 1080}}) {
    for (int percent : {50, 33, 99, 200, 250, 499, 500}) {
      const int w = full.first * percent / 100;
      const int width = 4 * ((w + 1) / 4), height = full.second * percent / 100;
      bench->Args({full.first, full.second, width, height});
      bench->Args({width, height, full.first, full.second});
    }
  }
}

}  // namespace

BENCHMARK(Bresenham)->Apply(sizeClasses);
BENCHMARK(OpenCvNearest)->Apply(sizeClasses);
BENCHMARK(OpenCvLinear)->Apply(sizeClasses);
BENCHMARK_TEMPLATE(LibyuvScalePlane, libyuv::kFilterNone)->Apply(sizeClasses);
BENCHMARK_TEMPLATE(LibyuvScalePlane, libyuv::kFilterBilinear)->Apply(sizeClasses);
BENCHMARK(MemcpyDestination)->Apply(sizeClasses);

BENCHMARK_MAIN();
