/*
 * Draws a labelled PNG grid with a row for each pair of input and scale: the original's crop
 * first, then the same crop of each method's round trip. Inputs are loaded and all labels drawn on
 * the calling thread; the tiles are then computed in parallel. The threads share the sheet without
 * a lock because each tile has a rectangle of its own, while the scratch a round trip works in
 * belongs to one thread. The sheet is encoded once all tiles are done.
 */
#include "contact_sheet.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <utility>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <tbb/enumerable_thread_specific.h>
#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>

#include "detail_crop.h"
#include "inputs.h"
#include "output_file.h"
#include "scaled_size.h"

namespace {

constexpr int kInputsShown = 3;
constexpr int kCropSide = 48;
constexpr int kZoom = 4;
constexpr int kGap = 8;
constexpr int kLabelWidth = 170;
constexpr int kHeaderHeight = 30;
const cv::Scalar kBackground(255, 255, 255);
const cv::Scalar kInk(0, 0, 0);

void label(cv::Mat& sheet, const std::string& text, cv::Point origin) {
  cv::putText(sheet, text, origin, cv::FONT_HERSHEY_SIMPLEX, 0.45, kInk, 1, cv::LINE_AA);
}

// Without a slash find_last_of gives npos, and npos + 1 is 0, so the whole name stays. A pattern
// is cut from the full input again, so that a slash inside it loses nothing. Names over 22 bytes
// keep 21 and end in "~".
std::string shortName(const std::string& input) {
  std::string name = input.substr(input.find_last_of('/') + 1);
  if (looksLikePattern(input)) name = input.substr(std::string("pattern:").size());
  return name.size() > 22 ? name.substr(0, 21) + "~" : name;
}

void placeTile(cv::Mat& sheet, const cv::Mat& image, const cv::Rect& crop, int row, int column) {
  cv::Mat zoomed;
  cv::resize(image(crop), zoomed, cv::Size(), kZoom, kZoom, cv::INTER_NEAREST);
  // The pitch is 48 * 4 + 8 = 200 pixels, and writeContactSheet must use the same one for its size
  // and labels. Row 1, column 2 thus starts at x = 170 + 400 = 570, y = 30 + 200 = 230.
  const int tile = kCropSide * kZoom + kGap;
  zoomed.copyTo(sheet(cv::Rect(kLabelWidth + column * tile, kHeaderHeight + row * tile,
                               zoomed.cols, zoomed.rows)));
}

}  // namespace

// Needs at least one scale. With 20 and 50 surveyed, the targets 10 and 33 both give 20, which is
// kept once, and 150 gives 50. A larger target never gives a smaller scale, so the result ascends,
// whatever the order of `scales`.
std::vector<int> contactSheetScales(const std::vector<int>& scales) {
  std::vector<int> chosen;
  for (const int target : {10, 33, 150}) {
    const int nearest = *std::min_element(scales.begin(), scales.end(), [&](int a, int b) {
      return std::abs(a - target) < std::abs(b - target);
    });
    if (std::find(chosen.begin(), chosen.end(), nearest) == chosen.end()) chosen.push_back(nearest);
  }
  return chosen;
}

bool writeContactSheet(const std::string& path, const ContactSheetRequest& request, int jobs,
                       const std::function<void(const std::string&)>& message) {
  std::vector<std::pair<std::string, cv::Mat>> shown;
  // The limit counts the inputs loaded, so one that is skipped or unreadable gives its place to
  // the next.
  for (size_t i = 0; i < request.inputs.size() && shown.size() < kInputsShown; ++i) {
    if (request.skippedInputs.count(static_cast<int>(i)) != 0) continue;
    cv::Mat image = loadSurveyInput(request.inputs[i]);
    if (image.empty()) {
      message("scale-survey: cannot read " + request.inputs[i] + "; left out of the contact sheet");
      continue;
    }
    shown.emplace_back(request.inputs[i], image);
  }
  if (shown.empty()) return false;

  const std::vector<int> scales = contactSheetScales(request.scales);
  const int tile = kCropSide * kZoom + kGap;
  const int columns = 1 + static_cast<int>(request.methods.size());
  const int rows = static_cast<int>(shown.size() * scales.size());
  // Three inputs at three scales make 9 rows, a height of 30 + 9 * 200 = 1830 pixels.
  cv::Mat sheet(kHeaderHeight + rows * tile, kLabelWidth + columns * tile, CV_8UC3, kBackground);
  label(sheet, "original", cv::Point(kLabelWidth, 20));
  for (size_t m = 0; m < request.methods.size(); ++m)
    label(sheet, methodName(request.methods[m]),
          cv::Point(kLabelWidth + static_cast<int>(m + 1) * tile, 20));

  // Labels first; then every tile's round trip, each on a scratch of its
  // thread, into its own part of the sheet.
  struct Tile {
    // Index into `shown`, not into the request's inputs, which may include some left out.
    size_t input;
    int scale;
    int row;
    int method;  // -1 for the original
  };
  std::vector<Tile> tiles;
  std::vector<cv::Rect> crops;
  int row = 0;
  for (size_t i = 0; i < shown.size(); ++i) {
    // Chosen once, on the original, so that every scale and method shows the same part of the
    // picture.
    crops.push_back(mostDetailedBlock(shown[i].second, kCropSide));
    for (const int scale : scales) {
      const int top = kHeaderHeight + row * tile;
      label(sheet, shortName(shown[i].first), cv::Point(6, top + 20));
      label(sheet, "at " + std::to_string(scale) + " %", cv::Point(6, top + 42));
      for (int m = -1; m < static_cast<int>(request.methods.size()); ++m)
        tiles.push_back({i, scale, row, m});
      ++row;
    }
  }
  // SIZE_MAX is no input's index, so a thread's first round trip always prepares its scratch.
  tbb::enumerable_thread_specific<std::pair<size_t, RoundTripScratch>> scratches(
      [] { return std::pair<size_t, RoundTripScratch>{SIZE_MAX, {}}; });
  tbb::task_arena arena(std::max(1, jobs));
  arena.execute([&] {
    tbb::parallel_for(size_t{0}, tiles.size(), [&](size_t t) {
      const Tile& at = tiles[t];
      const cv::Mat& image = shown[at.input].second;
      if (at.method < 0) {
        placeTile(sheet, image, crops[at.input], at.row, 0);
        return;
      }
      auto& [preparedFor, scratch] = scratches.local();
      if (preparedFor != at.input) {
        // Prepared for the largest scale shown, so that the scratch serves the input's other
        // scales too. scales.back() is the largest because contactSheetScales returns them
        // ascending.
        const ScaledSize largest = scaledSizeFor(image.cols, image.rows, scales.back());
        prepareScratch(scratch, image.size(), cv::Size(largest.width, largest.height));
        preparedFor = at.input;
      }
      const ScaledSize scaled = scaledSizeFor(image.cols, image.rows, at.scale);
      const cv::Mat& result = roundTrip(request.methods[static_cast<size_t>(at.method)], image,
                                        cv::Size(scaled.width, scaled.height), scratch);
      placeTile(sheet, result, crops[at.input], at.row, at.method + 1);
    });
  });
  std::vector<uchar> png;
  cv::imencode(".png", sheet, png);
  writeFileAtomically(path, std::string(png.begin(), png.end()));
  return true;
}
