/*
 * Steps through the percentages in ascending order; each one is scaled, measured against the
 * original, reported and then displayed. All steps share one set of working images, so the results
 * handed to the display hold only until the next percentage overwrites them.
 */
#include "sweep.h"

#include "comparison_report.h"
#include "round_trips.h"
#include "scaled_size.h"
#include "total_abs_difference.h"

namespace {

// Over every sample of the image, all rows and all channels.
int64_t totalAgainst(const cv::Mat& loadedImage, const cv::Mat& result) {
  // The sum runs over raw memory, so both images need the same layout without gaps.
  CV_Assert(isPacked(loadedImage) && isPacked(result) &&
            loadedImage.size() == result.size() && loadedImage.type() == result.type());
  // total() counts pixels, hence the channel factor: 100 x 50 pixels with 3 channels make 15000
  // samples.
  return totalAbsDifference(loadedImage.data, result.data,
                            static_cast<int64_t>(loadedImage.total()) *
                                loadedImage.channels());
}

// Only the low byte counts, as key codes may carry modifier bits above it; -1 for no key becomes
// 255, which is not ESC.
bool isEscape(int key) { return (key & 0xFF) == kEscapeKey; }

}  // namespace

SweepImages createSweepImages(const cv::Mat& loadedImage) {
  // The last percentage gives the size that caps the growth of the scaled buffers, which start
  // empty.
  const ScaledSize largest = scaledSizeFor(loadedImage.cols, loadedImage.rows, kLastPercent);
  return {createFullSizeImages(loadedImage),
          ScaledImageStorage{cv::Size(largest.width, largest.height), {}}};
}

SweepOutcome runSweep(const cv::Mat& loadedImage, SweepImages& images, std::FILE* report,
                      const DisplayStep& display, StageTotals* stageTotals) {
  StageTimer timer(stageTotals);
  FullSizeImages& fullSize = images.fullSize;
  for (int percent = kFirstPercent; percent <= kLastPercent; ++percent) {
    const ScaledSize scaled = scaledSizeFor(loadedImage.cols, loadedImage.rows, percent);
    runRoundTrips(loadedImage, cv::Size(scaled.width, scaled.height), fullSize,
                  images.scaledStorage, timer);

    const int64_t bresenhamTotal = totalAgainst(loadedImage, fullSize.bresenhamResult);
    const int64_t nearestTotal = totalAgainst(loadedImage, fullSize.nearestResult);
    timer.lap(Stage::Measure);
    writeReportLine(report, percent, bresenhamTotal, nearestTotal);
    timer.lap(Stage::Report);

    const int key = display(loadedImage, fullSize.nearestResult, fullSize.bresenhamResult,
                            {percent, bresenhamTotal, nearestTotal});
    timer.lap(Stage::Display);
    if (isEscape(key)) return {percent, true};
  }
  return {kLastPercent, false};
}
