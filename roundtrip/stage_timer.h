// Optional per-stage timing of the sweep, for the sweep profile. With no
// totals to add to, a lap costs nothing but a branch.
#pragma once

#include <array>
#include <chrono>

enum class Stage {
  Allocation,  // the scaled images of one percentage
  NearestRoundTrip,
  SplitAndMerge,
  BresenhamRoundTrip,
  Measure,
  Report,
  Display,
  kCount
};

inline constexpr const char* kStageNames[] = {
    "allocation", "OpenCV round trip", "split and merge", "Bresenham round trip",
    "measure", "report", "display"};

using StageTotals = std::array<double, static_cast<int>(Stage::kCount)>;  // seconds

class StageTimer {
 public:
  explicit StageTimer(StageTotals* totals = nullptr)
      : totals_(totals), last_(std::chrono::steady_clock::now()) {}

  // Charges the time since the last lap to `stage`.
  void lap(Stage stage) {
    if (totals_ == nullptr) return;
    const auto now = std::chrono::steady_clock::now();
    (*totals_)[static_cast<int>(stage)] += std::chrono::duration<double>(now - last_).count();
    last_ = now;
  }

 private:
  StageTotals* totals_;
  std::chrono::steady_clock::time_point last_;
};
