// scale-compare: sweeps "mexico.jpg" from 1 % to 499 %, rescales it down and
// back up with OpenCV's nearest-neighbour resize and with the Bresenham
// scaler, shows the original and both round trips, and writes which round
// trip lies closer to the original to "comparison.txt". ESC ends the sweep.
#include <cstdio>
#include <exception>
#include <string>

#include <opencv2/highgui.hpp>
#include <opencv2/imgcodecs.hpp>

#include "comparison_report.h"
#include "sweep.h"

namespace {

constexpr const char* kInputFile = "mexico.jpg";
constexpr const char* kOriginalWindow = "Original";
constexpr const char* kNearestWindow = "Undo Nearest Neighbor";
constexpr const char* kBresenhamWindow = "Undo Bresenham";
constexpr int kKeyWaitMs = 10;
constexpr int kLoadFailedStatus = -1;
constexpr int kFailureStatus = 1;

// An empty image when the file cannot be decoded, whatever the cause;
// OpenCV throws for some files (e.g. a header claiming too many pixels).
cv::Mat loadInputImage() {
  try {
    return cv::imread(kInputFile, cv::IMREAD_COLOR);
  } catch (const cv::Exception&) {
    return cv::Mat();
  }
}

int showAndWaitForKey(const cv::Mat& loadedImage, const cv::Mat& nearestResult,
                      const cv::Mat& bresenhamResult) {
  cv::imshow(kOriginalWindow, loadedImage);
  cv::imshow(kNearestWindow, nearestResult);
  cv::imshow(kBresenhamWindow, bresenhamResult);
  return cv::waitKey(kKeyWaitMs);
}

}  // namespace

int main() {
  for (const char* title : {kOriginalWindow, kNearestWindow, kBresenhamWindow})
    cv::namedWindow(title, cv::WINDOW_AUTOSIZE);

  const cv::Mat loadedImage = loadInputImage();
  if (loadedImage.empty()) {
    std::printf("Could not load image\n");
    return kLoadFailedStatus;
  }

  std::string error;
  std::FILE* report = openReport(kReportFileName, &error);
  if (report == nullptr) {
    std::fprintf(stderr, "scale-compare: %s\n", error.c_str());
    return kFailureStatus;
  }

  bool sweepFailed = false;
  try {
    runSweep(loadedImage, report, showAndWaitForKey);
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "scale-compare: the sweep stopped: %s\n", failure.what());
    sweepFailed = true;
  }
  const bool reportWritten = closeReport(report, kReportFileName, &error);
  if (!reportWritten) std::fprintf(stderr, "scale-compare: %s\n", error.c_str());
  cv::destroyAllWindows();
  return sweepFailed || !reportWritten ? kFailureStatus : 0;
}
