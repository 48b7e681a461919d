#include "windows.h"

#include <string>

#include <opencv2/highgui.hpp>

#include "comparison_report.h"

namespace {

constexpr int kKeyWaitMs = 10;

// "Scale: 50%   Bresenham: 812   CVResize: 907   Bresenham"
std::string progressText(const SweepProgress& progress) {
  return "Scale: " + std::to_string(progress.percent) + "%   Bresenham: " +
         std::to_string(progress.bresenhamTotal) + "   CVResize: " +
         std::to_string(progress.nearestTotal) + "   " +
         verdictFor(progress.bresenhamTotal, progress.nearestTotal);
}

// Status bars exist only in OpenCV's Qt windows; other builds throw, once.
void showProgress(const SweepProgress& progress) {
  static bool statusBarsWork = true;
  if (!statusBarsWork) return;
  const std::string text = progressText(progress);
  try {
    for (const char* title : kWindowTitles) cv::displayStatusBar(title, text);
  } catch (const cv::Exception&) {
    statusBarsWork = false;
  }
}

bool anyWindowClosed() {
  for (const char* title : kWindowTitles)
    if (cv::getWindowProperty(title, cv::WND_PROP_VISIBLE) < 1) return true;
  return false;
}

}  // namespace

void openWindows() {
  for (const char* title : kWindowTitles) cv::namedWindow(title, cv::WINDOW_AUTOSIZE);
}

int showAndWaitForKey(const cv::Mat& loadedImage, const cv::Mat& nearestResult,
                      const cv::Mat& bresenhamResult, const SweepProgress& progress) {
  cv::imshow(kOriginalWindow, loadedImage);
  cv::imshow(kNearestWindow, nearestResult);
  cv::imshow(kBresenhamWindow, bresenhamResult);
  showProgress(progress);
  const int key = cv::waitKey(kKeyWaitMs);
  return anyWindowClosed() ? kEscapeKey : key;
}
