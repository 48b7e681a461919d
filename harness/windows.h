// The three windows of the sweep.
#pragma once

#include <opencv2/core.hpp>

#include "sweep.h"

inline constexpr const char* kOriginalWindow = "Original";
inline constexpr const char* kNearestWindow = "Undo Nearest Neighbor";
inline constexpr const char* kBresenhamWindow = "Undo Bresenham";
inline constexpr const char* kWindowTitles[] = {kOriginalWindow, kNearestWindow,
                                                kBresenhamWindow};

void openWindows();

// The sweep's display step: shows the three images, puts the progress in
// the windows' status bars (where OpenCV has them), and waits 10 ms for a
// key. The first step also places the windows side by side on the screen,
// scaled down when the image is too large for that. A window closed by the user counts as ESC, so that it ends the sweep
// instead of coming back at the next percentage.
int showAndWaitForKey(const cv::Mat& loadedImage, const cv::Mat& nearestResult,
                      const cv::Mat& bresenhamResult, const SweepProgress& progress);
