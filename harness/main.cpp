// scale-compare: sweeps "mexico.jpg" from 1 % to 499 %, rescales it down and
// back up with OpenCV's nearest-neighbour resize and with the Bresenham
// scaler, shows the original and both round trips, and writes which round
// trip lies closer to the original to "comparison.txt". ESC ends the sweep.
#include <cstdio>
#include <exception>
#include <string>

#include <opencv2/core/utils/logger.hpp>
#include <opencv2/highgui.hpp>

#include "comparison_report.h"
#include "input_image.h"
#include "sweep.h"
#include "windows.h"

namespace {

constexpr const char* kInputFile = "mexico.jpg";
constexpr int kLoadFailedStatus = -1;
constexpr int kFailureStatus = 1;

// Creates the working images, opens the report, sweeps, closes the report
// and the windows; the exit status.
int sweepWithReport(const cv::Mat& loadedImage) {
  SweepImages images;
  try {
    images = createSweepImages(loadedImage);
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "scale-compare: cannot create the working images: %s\n", failure.what());
    return kFailureStatus;
  }

  std::string error;
  std::FILE* report = openReport(kReportFileName, &error);
  if (report == nullptr) {
    std::fprintf(stderr, "scale-compare: %s\n", error.c_str());
    return kFailureStatus;
  }

  bool sweepFailed = false;
  try {
    runSweep(loadedImage, images, report, showAndWaitForKey);
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "scale-compare: the sweep stopped: %s\n", failure.what());
    sweepFailed = true;
  }
  const bool reportWritten = closeReport(report, kReportFileName, &error);
  if (!reportWritten) std::fprintf(stderr, "scale-compare: %s\n", error.c_str());
  cv::destroyAllWindows();
  return sweepFailed || !reportWritten ? kFailureStatus : 0;
}

}  // namespace

int main() {
  // The program's only console output is its own; OpenCV would warn on
  // stderr about a missing input, for one.
  cv::utils::logging::setLogLevel(cv::utils::logging::LOG_LEVEL_ERROR);
  openWindows();

  const cv::Mat loadedImage = loadInputImage(kInputFile);
  if (loadedImage.empty()) {
    std::printf("Could not load image\n");
    return kLoadFailedStatus;
  }

  return sweepWithReport(loadedImage);
}
