#include "windows.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include <opencv2/highgui.hpp>

#include "comparison_report.h"
#include "window_layout.h"
#include "x11_desktop.h"

namespace {

constexpr int kKeyWaitMs = 10;
constexpr int kWindowCount = static_cast<int>(std::size(kWindowTitles));
// How long the windows may take to appear and get their frames.
constexpr int kMappingWaitMs = 3000;
// An average glyph of Qt's default font, and the status bar's margins.
constexpr double kGlyphWidth = 7.5;
constexpr int kStatusBarMargins = 16;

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

// The widest the status bar's text gets for this image: both totals at
// their largest.
int statusTextWidth(const cv::Size& image) {
  const int64_t largestTotal = static_cast<int64_t>(image.area()) * 3 * 255;
  const std::string longest = progressText({kLastPercent, largestTotal, largestTotal + 1});
  return static_cast<int>(std::ceil(longest.size() * kGlyphWidth)) + kStatusBarMargins;
}

// Once every window is on the screen and, under a window manager, framed;
// nothing when they never get there.
std::optional<std::vector<OwnWindowGeometry>> waitForWindows(const X11Desktop& desktop) {
  for (int waited = 0; waited < kMappingWaitMs; waited += kKeyWaitMs) {
    cv::waitKey(kKeyWaitMs);
    // Asked each time: a window manager that starts meanwhile frames them.
    const bool framed = desktop.hasWindowManager();
    std::vector<OwnWindowGeometry> windows;
    for (const char* title : kWindowTitles) {
      const std::optional<OwnWindowGeometry> window = desktop.findOwnWindow(title);
      if (!window || (framed && !window->framed)) break;
      windows.push_back(*window);
    }
    if (windows.size() == kWindowCount) return windows;
  }
  return std::nullopt;
}

// The windows still stretch their views to fill them (free ratio), so the
// view's size tells what the tool bar and the status bar take.
WindowChrome measureChrome(const OwnWindowGeometry& window, const char* title) {
  const cv::Rect view = cv::getWindowImageRect(title);
  return {{std::max(0, window.clientSize.width - view.width),
           std::max(0, window.clientSize.height - view.height)},
          window.frame};
}

// Before the window's next resize, which is when the viewer fits its view
// to the image.
void keepAspectRatio(const char* title) {
  cv::setWindowProperty(title, cv::WND_PROP_ASPECT_RATIO, cv::WINDOW_KEEPRATIO);
}

// "Original (shown at 15.9%)"; the viewer's zoom still reaches 1:1.
std::string scaledTitle(const char* title, double scale) {
  char percent[16];
  std::snprintf(percent, sizeof percent, "%.1f", std::floor(scale * 1000.0) / 10.0);
  return std::string(title) + " (shown at " + percent + "%)";
}

// Puts the windows where the screen has room for them. Without an X
// display to ask, they stay where the toolkit put them, the size of the
// image.
void placeWindows(const cv::Size& image) {
  const std::unique_ptr<X11Desktop> desktop = X11Desktop::open();
  const std::optional<std::vector<OwnWindowGeometry>> windows =
      desktop ? waitForWindows(*desktop) : std::nullopt;
  if (!windows) {
    for (const char* title : kWindowTitles) {
      keepAspectRatio(title);
      cv::resizeWindow(title, image);
    }
    return;
  }
  const WindowLayout layout =
      layOutWindows(desktop->workArea(), image, measureChrome(windows->front(), kOriginalWindow),
                    statusTextWidth(image), kWindowCount);
  for (int i = 0; i < kWindowCount; ++i) {
    const WindowPlacement& placement = layout.windows[i];
    keepAspectRatio(kWindowTitles[i]);
    cv::resizeWindow(kWindowTitles[i], placement.clientSize);
    cv::moveWindow(kWindowTitles[i], placement.frameOrigin.x, placement.frameOrigin.y);
    if (layout.shownScale < 1.0)
      cv::setWindowTitle(kWindowTitles[i], scaledTitle(kWindowTitles[i], layout.shownScale));
  }
}

}  // namespace

void openWindows() {
  // Resizable, so that a large image fits the screen; the tool bar's zoom
  // and pan reach every pixel.
  for (const char* title : kWindowTitles)
    cv::namedWindow(title, cv::WINDOW_NORMAL | cv::WINDOW_FREERATIO | cv::WINDOW_GUI_EXPANDED);
}

int showAndWaitForKey(const cv::Mat& loadedImage, const cv::Mat& nearestResult,
                      const cv::Mat& bresenhamResult, const SweepProgress& progress) {
  cv::imshow(kOriginalWindow, loadedImage);
  cv::imshow(kNearestWindow, nearestResult);
  cv::imshow(kBresenhamWindow, bresenhamResult);
  static bool placed = false;
  if (!placed) {
    placeWindows(loadedImage.size());
    placed = true;
  }
  showProgress(progress);
  const int key = cv::waitKey(kKeyWaitMs);
  return anyWindowClosed() ? kEscapeKey : key;
}
