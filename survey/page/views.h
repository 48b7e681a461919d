// The round trips that report.html shows: for the first inputs and a list of
// scales, PNG files in DIR/views of the original, of every method's round
// trip and of its differences from the original. A large input is shown by
// a crop around its most detailed part, so that the folder stays small.
#pragma once

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "methods.h"

inline constexpr int kViewSide = 192;       // an input up to this either way is shown whole
inline constexpr int kViewInputs = 8;       // the first readable inputs get views
inline constexpr int kDifferenceGain = 4;   // the grey difference maps' magnification

struct ViewRequest {
  std::vector<std::string> inputs;
  std::set<int> skippedInputs;  // indices known to be unreadable
  std::vector<Method> methods;
  std::vector<int> scales;      // the views' scales
};

struct InputViews {
  int input;          // index among the survey's inputs
  std::string name;
  std::string folder; // relative to DIR: views/N
  cv::Size size;      // of the whole input
  cv::Rect crop;      // the part shown
};

// About ten scales spread over 1..499, each the surveyed scale nearest to
// its target; among them the contact sheet's.
std::vector<int> defaultViewScales(const std::vector<int>& surveyed);

// The files of one view, relative to its input's folder.
std::string originalViewFile();
std::string roundTripViewFile(Method method, int scale);
std::string differenceViewFile(Method method, int scale);

// Replaces DIR/views with the views asked for, made on `jobs` threads; an
// input that cannot be read is left out and reported through `message`.
std::vector<InputViews> writeViews(const std::string& outDir, const ViewRequest& request, int jobs,
                                   const std::function<void(const std::string&)>& message);
