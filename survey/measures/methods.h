// The resampling methods that the survey compares, each as a round trip of
// a colour image down to a scaled size and back to its own size.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "round_trips.h"

enum class Method {
  Bresenham,
  CvNearest,
  CvNearestExact,
  CvLinear,
  CvLinearExact,
  CvArea,
  CvCubic,
  CvLanczos4,
  YuvNone,
  YuvLinear,
  YuvBilinear,
  YuvBox,
};

// Every method, in the survey's default order.
const std::vector<Method>& allMethods();
const char* methodName(Method method);
std::optional<Method> methodNamed(const std::string& name);

// The working images of one thread, kept from item to item so that items of
// similar sizes reuse their pages.
struct RoundTripScratch {
  ScaledImageStorage scaledStorage;
  std::array<cv::Mat, 3> splitPlanes;
  std::array<cv::Mat, 3> enlargedPlanes;
  cv::Mat result;
};

// Makes the scratch fit images of `fullSize` scaled to at most `largestScaled`.
void prepareScratch(RoundTripScratch& scratch, cv::Size fullSize, cv::Size largestScaled);

// The round trip of `original` (8-bit colour, packed) through `scaledSize`
// by `method`; the result lives in the scratch until its next use.
const cv::Mat& roundTrip(Method method, const cv::Mat& original, cv::Size scaledSize,
                         RoundTripScratch& scratch);
