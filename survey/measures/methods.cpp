/*
 * Maps each resampling method to its name and library settings through one table, and runs its
 * round trip down to a scaled size and back. A caller sizes a scratch with prepareScratch, then
 * calls roundTrip, which takes one of three routes: Bresenham and libyuv work on three separate
 * planes, OpenCV on one packed image. Each route leaves its output in the scratch's result image,
 * so a second call with the same scratch overwrites the first one's pixels.
 */
#include "methods.h"

#include <array>
#include <utility>

#include <libyuv/scale.h>
#include <opencv2/imgproc.hpp>

namespace {

struct MethodEntry {
  Method method;
  const char* name;
  int interpolation;              // cv::resize methods
  libyuv::FilterMode yuvFilter;   // libyuv methods
};

// Rows must keep the order of the enum, because entryFor uses the enum's value as the index:
// Method::CvArea is 5 and finds row 5. An interpolation of -1 marks the methods that never reach
// cv::resize.
constexpr std::array<MethodEntry, 12> kMethods{{
    {Method::Bresenham, "bresenham", -1, libyuv::kFilterNone},
    {Method::CvNearest, "cv-nearest", cv::INTER_NEAREST, libyuv::kFilterNone},
    {Method::CvNearestExact, "cv-nearest-exact", cv::INTER_NEAREST_EXACT, libyuv::kFilterNone},
    {Method::CvLinear, "cv-linear", cv::INTER_LINEAR, libyuv::kFilterNone},
    {Method::CvLinearExact, "cv-linear-exact", cv::INTER_LINEAR_EXACT, libyuv::kFilterNone},
    {Method::CvArea, "cv-area", cv::INTER_AREA, libyuv::kFilterNone},
    {Method::CvCubic, "cv-cubic", cv::INTER_CUBIC, libyuv::kFilterNone},
    {Method::CvLanczos4, "cv-lanczos4", cv::INTER_LANCZOS4, libyuv::kFilterNone},
    {Method::YuvNone, "yuv-none", -1, libyuv::kFilterNone},
    {Method::YuvLinear, "yuv-linear", -1, libyuv::kFilterLinear},
    {Method::YuvBilinear, "yuv-bilinear", -1, libyuv::kFilterBilinear},
    {Method::YuvBox, "yuv-box", -1, libyuv::kFilterBox},
}};

const MethodEntry& entryFor(Method method) { return kMethods[static_cast<size_t>(method)]; }

// Holds only while the libyuv methods are the last in the enum, with YuvNone first among them.
bool isYuv(Method method) { return method >= Method::YuvNone; }

// libyuv's filter for the plane scaler below; one round trip runs on one
// thread, so a thread-local mode is all the state it needs.
thread_local libyuv::FilterMode yuvFilter = libyuv::kFilterNone;

// The width doubles as the stride, so both planes must be packed with one byte per sample.
void scaleWithLibyuv(const cv::Mat& source, cv::Mat& destination) {
  libyuv::ScalePlane(source.data, source.cols, source.cols, source.rows, destination.data,
                     destination.cols, destination.cols, destination.rows, yuvFilter);
}

}  // namespace

const std::vector<Method>& allMethods() {
  static const std::vector<Method> methods = [] {
    std::vector<Method> all;
    for (const MethodEntry& entry : kMethods) all.push_back(entry.method);
    return all;
  }();
  return methods;
}

const char* methodName(Method method) { return entryFor(method).name; }

// The match is exact and case-sensitive; an unknown name gives nullopt.
std::optional<Method> methodNamed(const std::string& name) {
  for (const MethodEntry& entry : kMethods)
    if (name == entry.name) return entry.method;
  return std::nullopt;
}

void prepareScratch(RoundTripScratch& scratch, cv::Size fullSize, cv::Size largestScaled) {
  scratch.scaledStorage.largestSize = largestScaled;
  for (int c = 0; c < 3; ++c) {
    scratch.splitPlanes[c].create(fullSize, CV_8UC1);
    scratch.enlargedPlanes[c].create(fullSize, CV_8UC1);
  }
  scratch.result.create(fullSize, CV_8UC3);
}

const cv::Mat& roundTrip(Method method, const cv::Mat& original, cv::Size scaledSize,
                         RoundTripScratch& scratch) {
  StageTimer untimed;
  if (method == Method::Bresenham || isYuv(method)) {
    std::array<cv::Mat, 3> scaledPlanes;
    for (int c = 0; c < 3; ++c)
      scaledPlanes[c] = scaledImageIn(scratch.scaledStorage, c, scaledSize, CV_8UC1);
    const RoundTripPlanes planes{scratch.splitPlanes, scaledPlanes, scratch.enlargedPlanes};
    if (method == Method::Bresenham) {
      bresenhamRoundTrip(original, planes, scratch.result, untimed);
    } else {
      // Must be set before the call and on the same thread, since scaleWithLibyuv has no filter
      // parameter and reads this variable.
      yuvFilter = entryFor(method).yuvFilter;
      planewiseRoundTrip(original, planes, scaleWithLibyuv, scratch.result, untimed);
    }
  } else {
    cv::Mat scaled = scaledImageIn(scratch.scaledStorage, 3, scaledSize, CV_8UC3);
    openCvRoundTrip(original, scaled, scratch.result, entryFor(method).interpolation);
  }
  return scratch.result;
}
