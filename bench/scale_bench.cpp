// Plane scaling side by side: the Bresenham scaler (at the level the
// library chooses, and at each level the CPU has, forced), OpenCV's resize
// (one thread) and libyuv's ScalePlane, with a memcpy and a streaming fill
// of the destination as the memory-bandwidth limits; then the sweep's
// round trips. Throughput is destination bytes per second. The other
// shapes are in shapes_bench.cpp.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <iterator>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <libyuv/cpu_id.h>
#include <libyuv/scale.h>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "bresenham_scaler.h"
#include "simd_level.h"

#if defined(__x86_64__)
#include <emmintrin.h>
#endif

namespace {

struct PlaneBuffers {
  cv::Mat src;
  cv::Mat dst;
};

PlaneBuffers makePlanes(int srcWidth, int srcHeight, int dstWidth, int dstHeight) {
  PlaneBuffers planes{cv::Mat(srcHeight, srcWidth, CV_8UC1),
                      cv::Mat(dstHeight, dstWidth, CV_8UC1)};
  cv::randu(planes.src, 0, 256);
  planes.dst.setTo(0);  // no first-touch page faults inside the timing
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

// The scaler with its level forced, as BRESENHAM_SCALER_SIMD would cap it.
void BresenhamAt(benchmark::State& state, SimdLevel level) {
  const SimdLevel chosen = activeSimdLevel();
  forceSimdLevel(level);
  Bresenham(state);
  forceSimdLevel(chosen);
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

// The write limit of a plane beyond the caches: a fill of the destination
// by streaming stores, which write lines without reading them first.
void StreamingFill(benchmark::State& state) {
  PlaneBuffers planes = makePlanes(1, 1, static_cast<int>(state.range(2)),
                                   static_cast<int>(state.range(3)));
  std::memset(planes.dst.data, 0, planes.dst.total());
  for (auto _ : state) {
#if defined(__x86_64__)
    const __m128i value = _mm_set1_epi8(1);
    uint8_t* dst = planes.dst.data;
    const size_t size = planes.dst.total();
    size_t i = (16 - reinterpret_cast<uintptr_t>(dst) % 16) % 16;
    std::memset(dst, 1, std::min(i, size));
    for (; i + 16 <= size; i += 16) _mm_stream_si128(reinterpret_cast<__m128i*>(dst + i), value);
    if (i < size) std::memset(dst + i, 1, size - i);
    _mm_sfence();
#else
    std::memset(planes.dst.data, 1, planes.dst.total());
#endif
    benchmark::DoNotOptimize(planes.dst.data);
    benchmark::ClobberMemory();
  }
  setThroughput(state, planes.dst);
}

// The sweep's size classes (499 % is its largest), both ways, from 640 x 480
// and 1920 x 1080. The widths are rounded to multiples of 4 as the sweep
// rounds them.
std::vector<std::array<int, 4>> sizeClasses() {
  std::vector<std::array<int, 4>> cases;
  for (const auto& full : {std::pair{640, 480}, std::pair{1920, 1080}}) {
    for (int percent : {50, 33, 99, 200, 250, 499, 500}) {
      const int w = full.first * percent / 100;
      const int width = 4 * ((w + 1) / 4), height = full.second * percent / 100;
      cases.push_back({full.first, full.second, width, height});
      cases.push_back({width, height, full.first, full.second});
    }
  }
  // The 499 % round trip of a 1920 x 1280 photograph.
  cases.push_back({1920, 1280, 9580, 6387});
  cases.push_back({9580, 6387, 1920, 1280});
  return cases;
}

// Round trips the way the sweep makes them, of a 1920 x 1280 colour photo at
// a spread of percentages: the scaler on the three planes against
// cv::resize INTER_NEAREST (one thread) on the colour image. Every buffer is
// made and touched before the timing.
constexpr int kSweepPercents[] = {5, 12, 25, 33, 50, 66, 75, 99, 101, 125, 150, 200, 250, 333, 400, 499};
constexpr int kPhotoWidth = 1920, kPhotoHeight = 1280;

cv::Size sweepScaledSize(int percent) {
  const int w = kPhotoWidth * percent / 100;
  return {std::max(4, 4 * ((w + 1) / 4)), std::max(1, kPhotoHeight * percent / 100)};
}

void SweepBresenham(benchmark::State& state) {
  std::vector<cv::Mat> planes, scaled, back;
  for (int c = 0; c < 3; ++c) {
    planes.emplace_back(kPhotoHeight, kPhotoWidth, CV_8UC1);
    cv::randu(planes.back(), 0, 256);
    back.emplace_back(kPhotoHeight, kPhotoWidth, CV_8UC1, cv::Scalar(0));
  }
  const cv::Size largest = sweepScaledSize(499);
  for (int c = 0; c < 3; ++c) scaled.emplace_back(largest, CV_8UC1, cv::Scalar(0));
  for (auto _ : state) {
    for (const int percent : kSweepPercents) {
      const cv::Size size = sweepScaledSize(percent);
      for (int c = 0; c < 3; ++c) {
        bresenhamScalePlane(scaled[c].data, planes[c].data, kPhotoWidth, kPhotoHeight, size.width,
                            size.height, 0.5f);
        bresenhamScalePlane(back[c].data, scaled[c].data, size.width, size.height, kPhotoWidth,
                            kPhotoHeight, 0.5f);
      }
    }
    benchmark::ClobberMemory();
  }
}

void SweepOpenCvNearest(benchmark::State& state) {
  cv::setNumThreads(1);
  cv::Mat photo(kPhotoHeight, kPhotoWidth, CV_8UC3), back(photo.size(), CV_8UC3, cv::Scalar(0));
  cv::randu(photo, 0, 256);
  std::vector<cv::Mat> scaled;
  for (const int percent : kSweepPercents) scaled.emplace_back(sweepScaledSize(percent), CV_8UC3, cv::Scalar(0));
  for (auto _ : state) {
    for (size_t i = 0; i < scaled.size(); ++i) {
      cv::resize(photo, scaled[i], scaled[i].size(), 0, 0, cv::INTER_NEAREST);
      cv::resize(scaled[i], back, photo.size(), 0, 0, cv::INTER_NEAREST);
    }
    benchmark::ClobberMemory();
  }
}

BENCHMARK(SweepBresenham)->Unit(benchmark::kMillisecond);
BENCHMARK(SweepOpenCvNearest)->Unit(benchmark::kMillisecond);

// Every method of a size class one after the other, so that a ratio in the
// table compares runs made close together in time, not minutes apart on a
// machine whose load changes.
void registerPlaneCases() {
  using Case = void (*)(benchmark::State&);
  const std::pair<const char*, Case> methods[] = {
      {"Bresenham", Bresenham},
      {"OpenCvNearest", OpenCvNearest},
      {"OpenCvLinear", OpenCvLinear},
      {"LibyuvScalePlane<libyuv::kFilterNone>", LibyuvScalePlane<libyuv::kFilterNone>},
      {"LibyuvScalePlane<libyuv::kFilterBilinear>", LibyuvScalePlane<libyuv::kFilterBilinear>},
      {"MemcpyDestination", MemcpyDestination},
      {"StreamingFill", StreamingFill},
  };
  for (const std::array<int, 4>& size : sizeClasses()) {
    const std::vector<int64_t> args(size.begin(), size.end());
    const std::vector<std::string> names{"srcW", "srcH", "dstW", "dstH"};
    for (const auto& [name, method] : methods)
      benchmark::RegisterBenchmark(name, method)->ArgNames(names)->Args(args);
    for (const SimdLevel level : supportedSimdLevels())
      benchmark::RegisterBenchmark((std::string("Bresenham_") + simdLevelName(level)).c_str(),
                                   BresenhamAt, level)
          ->ArgNames(names)
          ->Args(args);
  }
}

// libyuv's own switch for its AVX-512 paths, which this build of it does
// not read from the environment: the names of its cpu_id, honoured here.
void maskLibyuvAvx512() {
  const char* names[] = {"LIBYUV_DISABLE_AVX512BW",    "LIBYUV_DISABLE_AVX512VL",
                         "LIBYUV_DISABLE_AVX512VNNI",  "LIBYUV_DISABLE_AVX512VBMI",
                         "LIBYUV_DISABLE_AVX512VBMI2", "LIBYUV_DISABLE_AVX512VBITALG",
                         "LIBYUV_DISABLE_AVX512VPOPCNTDQ", "LIBYUV_DISABLE_GFNI"};
  const int flags[] = {libyuv::kCpuHasAVX512BW,    libyuv::kCpuHasAVX512VL,
                       libyuv::kCpuHasAVX512VNNI,  libyuv::kCpuHasAVX512VBMI,
                       libyuv::kCpuHasAVX512VBMI2, libyuv::kCpuHasAVX512VBITALG,
                       libyuv::kCpuHasAVX512VPOPCNTDQ, libyuv::kCpuHasGFNI};
  int off = 0;
  for (std::size_t i = 0; i < std::size(names); ++i)
    if (const char* value = std::getenv(names[i]); value != nullptr && std::strcmp(value, "0") != 0)
      off |= flags[i];
  if (off != 0) libyuv::MaskCpuFlags(~off);
}

}  // namespace

int main(int argc, char** argv) {
  maskLibyuvAvx512();
  benchmark::AddCustomContext("simd_level", simdLevelName(activeSimdLevel()));
  registerPlaneCases();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
