#include "sweep.h"

#include "comparison_report.h"
#include "round_trips.h"
#include "scaled_size.h"
#include "total_abs_difference.h"

namespace {

// Over every sample of the image, all rows and all channels.
int64_t totalAgainst(const cv::Mat& loadedImage, const cv::Mat& result) {
  CV_Assert(loadedImage.isContinuous() && result.isContinuous() &&
            loadedImage.size() == result.size() && loadedImage.type() == result.type());
  return totalAbsDifference(loadedImage.data, result.data,
                            static_cast<int64_t>(loadedImage.total()) *
                                loadedImage.channels());
}

bool isEscape(int key) { return (key & 0xFF) == kEscapeKey; }

}  // namespace

SweepOutcome runSweep(const cv::Mat& loadedImage, std::FILE* report,
                      const DisplayStep& display) {
  FullSizeImages images = createFullSizeImages(loadedImage);
  for (int percent = kFirstPercent; percent <= kLastPercent; ++percent) {
    const ScaledSize scaled = scaledSizeFor(loadedImage.cols, loadedImage.rows, percent);
    runRoundTrips(loadedImage, cv::Size(scaled.width, scaled.height), images);

    const int64_t bresenhamTotal = totalAgainst(loadedImage, images.bresenhamResult);
    const int64_t nearestTotal = totalAgainst(loadedImage, images.nearestResult);
    writeReportLine(report, percent, bresenhamTotal, nearestTotal);

    if (isEscape(display(loadedImage, images.nearestResult, images.bresenhamResult)))
      return {percent, true};
  }
  return {kLastPercent, false};
}
