// Where the windows go, for the tool bar, status bar and frame that Qt and
// openbox give them under Xvfb.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "window_layout.h"

namespace {

// The bars add 48 to the height of the view and nothing to its width; the frame adds 2 to the
// width and 25 to the height. A 600 x 400 view thus has a 600 x 448 client area and a 602 x 473
// frame.
WindowChrome qtUnderOpenbox() { return {{0, 48}, {1, 1, 20, 5}}; }

// The client width at which the status bar is shown whole. Narrower images get a client area of
// this width, so their windows stand 541 + 2 = 543 apart.
constexpr int kStatusWidth = 541;

// `frameOrigin` is the outer corner, so the frame's borders are added to the size and the origin
// stays as it is.
cv::Rect frameOf(const WindowPlacement& window, const WindowChrome& chrome) {
  return {window.frameOrigin,
          cv::Size(window.clientSize.width + chrome.frame.left + chrome.frame.right,
                   window.clientSize.height + chrome.frame.top + chrome.frame.bottom)};
}

// `shown` and `client` hold for all windows of a case; `origins` has one entry per window.
struct LayoutCase {
  const char* what;
  cv::Rect workArea;
  cv::Size image;
  double scale;
  cv::Size shown, client;
  std::vector<cv::Point> origins;
};

// The scales come from the space left for a view. In a row on full HD, 1920 / 3 - 2 = 638 wide; in
// two rows on 720, 360 - 25 - 48 = 287 high. The other side is rounded down: the portrait's 1000 *
// 1007 / 4000 = 251.75 becomes 251.
const LayoutCase kLayoutCases[] = {
    {"small photograph, full HD: a row at 1:1", {0, 0, 1920, 1080}, {600, 400}, 1.0,
     {600, 400}, {600, 448}, {{0, 0}, {602, 0}, {1204, 0}}},
    {"large photograph, full HD: a row, scaled to the column", {0, 0, 1920, 1080},
     {4000, 2667}, 638 / 4000.0, {638, 425}, {638, 473}, {{0, 0}, {640, 0}, {1280, 0}}},
    {"a panel above: the row starts below it", {0, 30, 1920, 1050}, {600, 400}, 1.0,
     {600, 400}, {600, 448}, {{0, 30}, {602, 30}, {1204, 30}}},
    {"large photograph, 1280 x 720: a row would clip the status bar, so a grid",
     {0, 0, 1280, 720}, {4000, 2667}, 287 / 2667.0, {430, 287}, {kStatusWidth, 335},
     {{0, 0}, {543, 0}, {0, 360}}},
    {"portrait: the view is widened for the status bar, the image is not", {0, 0, 1920, 1080},
     {1000, 4000}, 1007 / 4000.0, {251, 1007}, {kStatusWidth, 1055},
     {{0, 0}, {543, 0}, {1086, 0}}},
    {"320 x 240: no layout leaves the status bar whole, so the one with the largest image",
     {0, 0, 320, 240}, {600, 400}, 104 / 600.0, {104, 69}, {104, 117},
     {{0, 0}, {106, 0}, {212, 0}}},
    {"a 1 x 1 image is never enlarged", {0, 0, 1920, 1080}, {1, 1}, 1.0, {1, 1},
     {kStatusWidth, 49}, {{0, 0}, {543, 0}, {1086, 0}}},
};

TEST(WindowLayout, FollowsTheTable) {
  for (const LayoutCase& c : kLayoutCases) {
    SCOPED_TRACE(c.what);
    const WindowLayout layout =
        layOutWindows(c.workArea, c.image, qtUnderOpenbox(), kStatusWidth, 3);
    EXPECT_DOUBLE_EQ(layout.shownScale, c.scale);
    EXPECT_EQ(layout.shownImage, c.shown);
    // Must be an ASSERT, since the loop below indexes `windows` by the number of origins.
    ASSERT_EQ(layout.windows.size(), c.origins.size());
    for (size_t i = 0; i < c.origins.size(); ++i) {
      EXPECT_EQ(layout.windows[i].frameOrigin, c.origins[i]) << "window " << i;
      EXPECT_EQ(layout.windows[i].clientSize, c.client) << "window " << i;
    }
  }
}

// Over screens from tiny to 4K and images from a pixel to a panorama: inside
// the work area, in reading order, none over another, the image never
// enlarged and its aspect kept.
TEST(WindowLayout, EveryScreenAndImageFits) {
  // Two of the areas do not start at 0, 0, which catches a layout that ignores the origin of the
  // work area.
  const cv::Rect workAreas[] = {{0, 0, 320, 240},    {0, 0, 640, 480},   {0, 0, 800, 600},
                                {0, 0, 1280, 720},   {0, 0, 1366, 768},  {0, 24, 1920, 1056},
                                {50, 0, 2510, 1440}, {0, 0, 3840, 2160}};
  const cv::Size images[] = {{1, 1},     {7, 5},       {600, 400},  {4000, 2667},
                             {2667, 4000}, {10000, 100}, {100, 10000}};
  const WindowChrome chrome = qtUnderOpenbox();
  for (const cv::Rect& area : workAreas)
    for (const cv::Size& image : images) {
      SCOPED_TRACE(testing::Message() << area << " " << image);
      const WindowLayout layout = layOutWindows(area, image, chrome, kStatusWidth, 3);
      ASSERT_EQ(layout.windows.size(), 3u);
      EXPECT_LE(layout.shownScale, 1.0);
      // One side at the scale, the other within a pixel of the aspect.
      const cv::Size shown = layout.shownImage;
      EXPECT_TRUE(shown.width == std::lround(image.width * layout.shownScale) ||
                  shown.height == std::lround(image.height * layout.shownScale));
      // The aspects are compared by cross-multiplying, which avoids division: one pixel of width
      // is worth `image.height` here, one of height `image.width`. For 251 x 1007 from 1000 x 4000
      // the difference is 1,007,000 - 1,004,000 = 3000, within 4000.
      EXPECT_LE(std::abs(int64_t{shown.width} * image.height - int64_t{shown.height} * image.width),
                std::max(image.width, image.height));
      for (size_t i = 0; i < 3; ++i) {
        const cv::Rect frame = frameOf(layout.windows[i], chrome);
        // The intersection equals the frame exactly when the frame lies wholly inside the area.
        EXPECT_EQ(frame & area, frame) << "window " << i << " at " << frame;
        // The width may exceed the image's, because a narrow view is widened for the status bar;
        // the height has no such reason and must match exactly.
        EXPECT_GE(layout.windows[i].clientSize.width - chrome.aroundView.width,
                  layout.shownImage.width);
        EXPECT_EQ(layout.windows[i].clientSize.height - chrome.aroundView.height,
                  layout.shownImage.height);
        for (size_t j = i + 1; j < 3; ++j) {
          const cv::Rect later = frameOf(layout.windows[j], chrome);
          // Frames that merely touch have an empty intersection, as the right and bottom edges of
          // a `cv::Rect` are exclusive.
          EXPECT_TRUE((frame & later).empty()) << i << " and " << j;
          // Reading order: a later window is either wholly below this one or in the same row and
          // wholly to its right.
          EXPECT_TRUE(later.y >= frame.br().y || (later.y == frame.y && later.x >= frame.br().x))
              << j << " after " << i;
        }
      }
    }
}

}  // namespace
