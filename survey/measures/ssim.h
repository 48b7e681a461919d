// Structural similarity, computed as scikit-image's
// structural_similarity(a, b, gaussian_weights=True, sigma=1.5,
// use_sample_covariance=False, data_range=255, channel_axis=2) does: a
// Gaussian window of radius 5 per channel, S averaged over the pixels at
// least 5 from every edge, and the channels' means averaged.
#pragma once

#include <vector>

#include <opencv2/core.hpp>

inline constexpr int kSsimRadius = 5;
inline constexpr int kSsimWindow = 2 * kSsimRadius + 1;

// The original's own terms (local mean and variance at every interior
// sample), worked out once per image rather than once per comparison.
struct SsimReference {
  cv::Mat original;            // 8-bit, packed, any channel count
  std::vector<float> mean;     // interior samples, row by row, less 128
  std::vector<float> variance;
};

// Whether SSIM is defined: the window fits the image both ways.
bool ssimApplies(cv::Size size);

// `original` must be 8-bit and packed, and ssimApplies to its size.
SsimReference makeSsimReference(const cv::Mat& original);

// The SSIM of `candidate` (same size and type as the original) against it.
double ssimAgainst(const SsimReference& reference, const cv::Mat& candidate);
