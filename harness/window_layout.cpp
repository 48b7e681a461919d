#include "window_layout.h"

#include <algorithm>
#include <cstdint>
#include <optional>

namespace {

// The image at 1:1, or scaled down to fit `room` with its aspect kept (the
// other side rounded down), never enlarged.
struct Fit {
  double scale;
  cv::Size size;
};

Fit fitImage(const cv::Size& image, const cv::Size& room) {
  if (image.width <= room.width && image.height <= room.height) return {1.0, image};
  const int64_t width = image.width, height = image.height;
  if (room.width * height <= room.height * width) {
    const int shownHeight = static_cast<int>(std::max<int64_t>(1, room.width * height / width));
    return {static_cast<double>(room.width) / image.width, {room.width, shownHeight}};
  }
  const int shownWidth = static_cast<int>(std::max<int64_t>(1, room.height * width / height));
  return {static_cast<double>(room.height) / image.height, {shownWidth, room.height}};
}

// A view wider than its image, so that the status bar below it has room.
// OpenCV's viewer stretches an image whose view is less than 1 % off its
// aspect instead of centring it; a widened view keeps clear of that.
int viewWidthFor(int shownWidth, int wantedWidth, int roomWidth) {
  if (wantedWidth <= shownWidth) return shownWidth;
  const int leastWider = shownWidth + shownWidth / 50 + 2;
  const int width = std::min(std::max(wantedWidth, leastWider), roomWidth);
  return width >= leastWider ? width : shownWidth;
}

cv::Size frameSize(const cv::Size& client, const WindowChrome& chrome) {
  return {client.width + chrome.frame.left + chrome.frame.right,
          client.height + chrome.frame.top + chrome.frame.bottom};
}

// The windows of a layout all show the image the same size: what fits in
// `room`, the largest view each may have.
struct Sizing {
  double scale;
  cv::Size shownImage;
  cv::Size clientSize;
};

Sizing sizingFor(const cv::Size& image, const cv::Size& room, const WindowChrome& chrome,
                 int minClientWidth) {
  const Fit fit = fitImage(image, room);
  const int viewWidth =
      viewWidthFor(fit.size.width, minClientWidth - chrome.aroundView.width, room.width);
  return {fit.scale, fit.size, {viewWidth + chrome.aroundView.width,
                                fit.size.height + chrome.aroundView.height}};
}

cv::Size roomIn(const cv::Size& cell, const WindowChrome& chrome) {
  return {cell.width - chrome.frame.left - chrome.frame.right - chrome.aroundView.width,
          cell.height - chrome.frame.top - chrome.frame.bottom - chrome.aroundView.height};
}

// `columns` windows to a row, packed from the work area's top-left corner.
// A screen lower than the tool bar and status bar still gets a pixel of
// the image in each window.
WindowLayout gridLayout(const cv::Rect& workArea, const cv::Size& image,
                        const WindowChrome& chrome, int minClientWidth, int windowCount,
                        int columns) {
  const int rows = (windowCount + columns - 1) / columns;
  const cv::Size cellRoom = roomIn({workArea.width / columns, workArea.height / rows}, chrome);
  const cv::Size room(std::max(1, cellRoom.width), std::max(1, cellRoom.height));
  const Sizing sizing = sizingFor(image, room, chrome, minClientWidth);
  const cv::Size frame = frameSize(sizing.clientSize, chrome);
  WindowLayout layout{sizing.scale, sizing.shownImage, {}};
  for (int i = 0; i < windowCount; ++i)
    layout.windows.push_back({{workArea.x + (i % columns) * frame.width,
                               workArea.y + (i / columns) * frame.height},
                              sizing.clientSize});
  return layout;
}

}  // namespace

WindowLayout layOutWindows(const cv::Rect& workArea, const cv::Size& image,
                           const WindowChrome& chrome, int minClientWidth, int windowCount) {
  // One row first, then fewer columns, down to one. When none leaves the
  // status bar whole, the one that shows the image largest.
  std::optional<WindowLayout> largest;
  for (int columns = windowCount; columns >= 1; --columns) {
    WindowLayout layout =
        gridLayout(workArea, image, chrome, minClientWidth, windowCount, columns);
    if (layout.windows.front().clientSize.width >= minClientWidth) return layout;
    if (!largest || layout.shownScale > largest->shownScale) largest = std::move(layout);
  }
  return *largest;
}
