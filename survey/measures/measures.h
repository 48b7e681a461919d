// How far a round trip lies from the original, over every sample.
#pragma once

#include <cstdint>
#include <optional>

#include <opencv2/core.hpp>

#include "butteraugli.h"
#include "ssim.h"

struct RoundTripMeasures {
  int64_t sad;                // total of absolute differences
  double mae;                 // sad per sample
  int maxError;               // largest absolute difference
  double psnr;                // dB; infinity for an exact round trip
  std::optional<double> ssim; // none for an image under the SSIM window
  std::optional<ButteraugliDistances> butteraugli;  // when asked for and it applies
};

// Squared differences summed, and the largest absolute difference.
struct SquaredAndPeak {
  uint64_t squares;
  int peak;
};
SquaredAndPeak squaredAndPeakDifference(const uint8_t* reference, const uint8_t* candidate,
                                        int64_t count);

// `result` has the original's size and type; `ssim` is the original's SSIM
// reference, or null when SSIM does not apply.
RoundTripMeasures measureRoundTrip(const cv::Mat& original, const cv::Mat& result,
                                   const SsimReference* ssim);
