/*
 * Computes the error measures of one round trip from two packed images of the same size and type.
 * The sums run over all channel samples as one flat array; MAE, mean square and PSNR are derived
 * from them, and SSIM is added only when a reference is passed.
 */
#include "measures.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "round_trips.h"
#include "total_abs_difference.h"

// Returns the sum of squared differences and the largest difference in one pass; a count of 0
// gives zero for both.
SquaredAndPeak squaredAndPeakDifference(const uint8_t* __restrict reference,
                                        const uint8_t* __restrict candidate, int64_t count) {
  uint64_t squares = 0;
  int peak = 0;
  // Blocks whose squares fit a 32-bit partial sum, so the loop vectorises.
  constexpr int64_t kBlock = 1 << 16;
  for (int64_t start = 0; start < count; start += kBlock) {
    const int64_t end = std::min(count, start + kBlock);
    // A full block of the largest squares is 65,536 x 65,025 = 4,261,478,400, just below 2^32; a
    // block twice as long could overflow.
    uint32_t partial = 0;
    uint8_t blockPeak = 0;
    for (int64_t i = start; i < end; ++i) {
      const int difference = reference[i] - candidate[i];
      const uint32_t magnitude = static_cast<uint32_t>(difference < 0 ? -difference : difference);
      partial += magnitude * magnitude;
      // The magnitude is at most 255, so the narrowing loses nothing.
      blockPeak = std::max(blockPeak, static_cast<uint8_t>(magnitude));
    }
    squares += partial;
    peak = std::max<int>(peak, blockPeak);
  }
  return {squares, peak};
}

RoundTripMeasures measureRoundTrip(const cv::Mat& original, const cv::Mat& result,
                                   const SsimReference* ssim) {
  CV_Assert(isPacked(original) && isPacked(result) && original.size() == result.size() &&
            original.type() == result.type());
  // Counts samples, not pixels: 100 x 100 in BGR gives 30,000.
  const int64_t count = static_cast<int64_t>(original.total()) * original.channels();
  // Without an SSIM reference, ssim keeps the value it gets here.
  RoundTripMeasures measures{};
  measures.sad = totalAbsDifference(original.data, result.data, count);
  const SquaredAndPeak squared = squaredAndPeakDifference(original.data, result.data, count);
  measures.mae = static_cast<double>(measures.sad) / static_cast<double>(count);
  measures.maxError = squared.peak;
  const double meanSquare = static_cast<double>(squared.squares) / static_cast<double>(count);
  // Identical images would divide by zero, so they get infinity directly. A mean square of 1 gives
  // 10 * log10(65,025), about 48.13 dB.
  measures.psnr = squared.squares == 0 ? std::numeric_limits<double>::infinity()
                                       : 10 * std::log10(255.0 * 255.0 / meanSquare);
  // An exact round trip has an SSIM of exactly 1, as scikit-image finds too.
  if (ssim != nullptr) measures.ssim = squared.squares == 0 ? 1.0 : ssimAgainst(*ssim, result);
  return measures;
}
