/*
 * Measures the Butteraugli distance of an image pair with libjxl and keeps account of what that
 * costs. Each thread reuses a libjxl object of its own, so calls run side by side without a lock.
 * A successful call adds its processor time, itself and its pixels to three process-wide atomic
 * counters, from which the closing progress line is computed; the forecast rests on a fixed figure
 * instead.
 */
#include "butteraugli.h"

#include <atomic>
#include <cstdio>
#include <memory>
#include <stdexcept>

#include <time.h>

#include <jxl/butteraugli.h>
#include <opencv2/imgproc.hpp>

namespace {

// Inclusive and for both sides: 8 x 8 is measured, 7 x 100 is not.
constexpr int kSmallestSide = 8;
// libjxl's butteraugli_main and benchmark_xl use this; the library's own
// default is 1.0.
constexpr float kHfAsymmetry = 0.8f;

// Processor time per megapixel, measured on coffee.jpg and a 1024 x 1024
// zone plate (1.03 s); the survey reports what it found on its own machine.
constexpr double kSecondsPerMegapixel = 1.0;

// Totals over all threads, never reset. They are updated and read one by one, so they belong
// together only when no measurement is running, as after runSurvey.
std::atomic<long long> nanosecondsSpent{0};
std::atomic<long long> callsMade{0};
std::atomic<long long> pixelsMeasured{0};

// The calling thread's processor time: what Butteraugli costs, whatever
// else the machine runs meanwhile.
long long threadCpuNanoseconds() {
  // This clock counts for the calling thread alone, so only the difference of two readings on the
  // same thread means anything.
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

// Lets unique_ptr release libjxl's C objects, also when an exception is thrown.
struct ApiDeleter {
  void operator()(JxlButteraugliApi* api) const { JxlButteraugliApiDestroy(api); }
};
struct ResultDeleter {
  void operator()(JxlButteraugliResult* result) const { JxlButteraugliResultDestroy(result); }
};

// One per thread: no parallel runner, so the survey's own pool carries it.
JxlButteraugliApi& threadApi() {
  // The lambda runs at a thread's first call and the object is freed when the thread ends. If it
  // throws, the variable stays uninitialised and the thread's next call tries again.
  thread_local std::unique_ptr<JxlButteraugliApi, ApiDeleter> api = [] {
    std::unique_ptr<JxlButteraugliApi, ApiDeleter> made(JxlButteraugliApiCreate(nullptr));
    if (!made) throw std::runtime_error("libjxl cannot start Butteraugli");
    JxlButteraugliApiSetHFAsymmetry(made.get(), kHfAsymmetry);
    return made;
  }();
  return *api;
}

}  // namespace

bool butteraugliApplies(cv::Size size) {
  return size.width >= kSmallestSide && size.height >= kSmallestSide;
}

ButteraugliDistances butteraugliDistances(const cv::Mat& original, const cv::Mat& result) {
  // The type check matters for the buffer sizes below, which count 3 bytes a pixel. A mismatch
  // throws cv::Exception.
  CV_Assert(original.type() == CV_8UC3 && result.type() == CV_8UC3 &&
            original.size() == result.size() && original.isContinuous() && result.isContinuous());
  // Taken before the colour conversion, so that and a thread's first set-up of libjxl count as
  // cost.
  const long long start = threadCpuNanoseconds();
  cv::Mat originalRgb, resultRgb;
  // OpenCV keeps the channels as BGR, while libjxl reads them as RGB.
  cv::cvtColor(original, originalRgb, cv::COLOR_BGR2RGB);
  cv::cvtColor(result, resultRgb, cv::COLOR_BGR2RGB);
  // Three 8-bit channels with no row alignment (the last 0), so rows follow each other directly:
  // 1920 x 1080 takes 6,220,800 bytes.
  const JxlPixelFormat format{3, JXL_TYPE_UINT8, JXL_NATIVE_ENDIAN, 0};
  const size_t bytes = originalRgb.total() * 3;
  const std::unique_ptr<JxlButteraugliResult, ResultDeleter> distances(JxlButteraugliCompute(
      &threadApi(), static_cast<uint32_t>(original.cols), static_cast<uint32_t>(original.rows),
      &format, originalRgb.data, bytes, &format, resultRgb.data, bytes));
  if (!distances) throw std::runtime_error("libjxl failed to compute a Butteraugli distance");
  const ButteraugliDistances answer{JxlButteraugliResultGetMaxDistance(distances.get()),
                                    JxlButteraugliResultGetDistance(distances.get(), 3.0f)};
  // Reached only on success; a failed call has thrown above and leaves the counters alone.
  nanosecondsSpent += threadCpuNanoseconds() - start;
  ++callsMade;
  pixelsMeasured += static_cast<long long>(original.total());
  return answer;
}

ButteraugliCost butteraugliCostSoFar() {
  return {static_cast<double>(nanosecondsSpent.load()) * 1e-9, callsMade.load(),
          static_cast<double>(pixelsMeasured.load()) * 1e-6};
}

std::string butteraugliForecast() {
  char text[200];
  std::snprintf(text, sizeof text,
                "scale-survey: butteraugli costs about %.1f s of one thread per megapixel and "
                "item; each thread measures its own items",
                kSecondsPerMegapixel);
  return text;
}

std::string butteraugliSpent() {
  const ButteraugliCost cost = butteraugliCostSoFar();
  // Keeps the division by the number of calls below from dividing by zero. For example, 10 calls
  // on 2-megapixel images taking 20 s in all give 2.000 s per item and 1.00 s per megapixel.
  if (cost.calls == 0) return "scale-survey: butteraugli measured no item";
  char text[200];
  std::snprintf(text, sizeof text,
                "scale-survey: butteraugli took %.3f s of one thread per item (%.2f s per "
                "megapixel) over %lld items",
                cost.seconds / static_cast<double>(cost.calls),
                cost.megapixels > 0 ? cost.seconds / cost.megapixels : 0.0, cost.calls);
  return text;
}
