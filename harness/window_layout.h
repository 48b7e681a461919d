// Where the sweep's windows go on the screen: side by side, left to right,
// at 1:1 when they fit, scaled down to fit otherwise; in a grid when the
// screen is too narrow for a row of readable status bars.
#pragma once

#include <vector>

#include <opencv2/core.hpp>

// The width of the window manager's frame on each side of a window.
struct FrameExtents {
  int left = 0, right = 0, top = 0, bottom = 0;
};

// What a window adds around the image it shows.
struct WindowChrome {
  cv::Size aroundView;  // the toolkit's tool bar and status bar, inside the window
  FrameExtents frame;
};

struct WindowPlacement {
  cv::Point frameOrigin;  // top-left corner of the window manager's frame
  cv::Size clientSize;    // the window inside its frame, as cv::resizeWindow takes it
};

struct WindowLayout {
  double shownScale;      // screen pixels per image pixel: 1, or less to fit
  cv::Size shownImage;    // the image's size on the screen
  std::vector<WindowPlacement> windows;  // in the order of the titles
};

// `minClientWidth` keeps the status bar's text whole: a row whose windows
// would be narrower gives way to a grid. `windowCount` is at least 1.
WindowLayout layOutWindows(const cv::Rect& workArea, const cv::Size& image,
                           const WindowChrome& chrome, int minClientWidth, int windowCount);
