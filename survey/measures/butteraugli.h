// Butteraugli, the perceptual distance of libjxl, of a round trip from its
// original: both taken as sRGB, at libjxl's default intensity target
// (255 nits) and with the HF asymmetry of libjxl's own tools (0.8), so that
// the figures are those of `butteraugli_main --intensity_target 255`.
#pragma once

#include <optional>
#include <string>

#include <opencv2/core.hpp>

struct ButteraugliDistances {
  double maxNorm;   // the largest of the distance map: libjxl's distance
  double threeNorm; // the 3-norm of the distance map
};

// Butteraugli answers 0 for an image under 8 pixels either way, however
// different; there it does not apply.
bool butteraugliApplies(cv::Size size);

// `original` and `result`: 8-bit BGR, packed, of one size to which
// butteraugliApplies. Runs on the calling thread. Throws std::runtime_error
// when libjxl fails.
ButteraugliDistances butteraugliDistances(const cv::Mat& original, const cv::Mat& result);

// The processor seconds all threads have spent in butteraugliDistances so
// far, over how many calls and megapixels.
struct ButteraugliCost {
  double seconds;
  long long calls;
  double megapixels;
};
ButteraugliCost butteraugliCostSoFar();

// Lines for the progress output: what Butteraugli costs, before a survey
// (a figure measured on one machine) and after it (what it took here).
std::string butteraugliForecast();
std::string butteraugliSpent();
