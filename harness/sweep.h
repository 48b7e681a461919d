// The scale sweep: every percentage from 1 to 499, both round trips, one
// report line each, then the display step, which may end the sweep early.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>

#include <opencv2/core.hpp>

#include "round_trips.h"
#include "stage_timer.h"

inline constexpr int kFirstPercent = 1;
inline constexpr int kLastPercent = 499;
inline constexpr int kEscapeKey = 27;

// Where the sweep stands after comparing one percentage.
struct SweepProgress {
  int percent;
  int64_t bresenhamTotal;
  int64_t nearestTotal;
};

// Shows the three images of one percentage and waits for a key; returns the
// key code, or -1 when none came.
using DisplayStep = std::function<int(const cv::Mat& loadedImage,
                                      const cv::Mat& nearestResult,
                                      const cv::Mat& bresenhamResult,
                                      const SweepProgress& progress)>;

struct SweepOutcome {
  int lastPercent;  // the last percentage compared and shown
  bool endedByKey;  // ESC ended the sweep before 499
};

// The working images of a sweep, made before the report is opened so that a
// failure to allocate them leaves an earlier report as it was.
struct SweepImages {
  FullSizeImages fullSize;
  ScaledImageStorage scaledStorage;
};

SweepImages createSweepImages(const cv::Mat& loadedImage);

// `report` is open with its header written; every percentage appends its
// line there before the display step runs. With `stageTotals`, the time of
// each stage is added there.
SweepOutcome runSweep(const cv::Mat& loadedImage, SweepImages& images, std::FILE* report,
                      const DisplayStep& display, StageTotals* stageTotals = nullptr);
