// What the X server and its window manager say about the screen and about
// this program's own windows.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include <opencv2/core.hpp>

#include "window_layout.h"

struct _XDisplay;

struct OwnWindowGeometry {
  cv::Size clientSize;  // inside the frame
  FrameExtents frame;
  bool framed = false;  // the window manager has told the size of its frame
};

class X11Desktop {
 public:
  // Nothing when there is no X display to open.
  static std::unique_ptr<X11Desktop> open();
  ~X11Desktop();
  X11Desktop(const X11Desktop&) = delete;
  X11Desktop& operator=(const X11Desktop&) = delete;

  // The current desktop less panels and docks, as the window manager has it
  // (_NET_WORKAREA); without one, the whole screen.
  cv::Rect workArea() const;
  // A window manager that follows the EWMH conventions is running.
  bool hasWindowManager() const;
  // The top-level window of this process with that title, once mapped.
  std::optional<OwnWindowGeometry> findOwnWindow(const std::string& title) const;

 private:
  explicit X11Desktop(_XDisplay* display) : display_(display) {}
  _XDisplay* display_;
};
