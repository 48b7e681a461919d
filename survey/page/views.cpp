/*
 * Writes PNG crops for the report's viewer: the original, then each requested round trip with its
 * magnified difference. writeViews empties the views folder, chooses one crop per readable input
 * and passes it to writeViewsOf, which runs the trips in parallel with a scratch per thread. Each
 * trip works on the whole image and is cropped only afterwards, so the crop's edges do not affect
 * the resampling. The returned list tells the page which folders and crops were written.
 */
#include "views.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <tbb/enumerable_thread_specific.h>
#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>

#include "detail_crop.h"
#include "inputs.h"
#include "output_file.h"
#include "scaled_size.h"

namespace fs = std::filesystem;

namespace {

// The part of `image` to show: all of it when small, else a square around
// its most detailed block.
cv::Rect shownPart(const cv::Mat& image) {
  if (image.cols <= kViewSide && image.rows <= kViewSide) return {0, 0, image.cols, image.rows};
  const cv::Rect detail = mostDetailedBlock(image, 48);
  const int width = std::min(kViewSide, image.cols), height = std::min(kViewSide, image.rows);
  // Centres the view on the block, then moves it inside the image. For a view 200 wide, a block 48
  // wide at x = 0 gives 24 - 100 = -76, which becomes 0.
  const int x = std::clamp(detail.x + detail.width / 2 - width / 2, 0, image.cols - width);
  const int y = std::clamp(detail.y + detail.height / 2 - height / 2, 0, image.rows - height);
  return {x, y, width, height};
}

// Grey: the largest difference of the three channels at each pixel,
// magnified.
cv::Mat differenceMap(const cv::Mat& original, const cv::Mat& result) {
  cv::Mat difference;
  cv::absdiff(original, result, difference);
  // One row per pixel and one column per channel, so the maximum along a row is the pixel's
  // largest difference: (3, 9, 1) gives 9. The reshape needs continuous data, which absdiff's
  // newly allocated output has even when the inputs are crops.
  cv::Mat largest = difference.reshape(1, static_cast<int>(difference.total()));
  cv::reduce(largest, largest, 1, cv::REDUCE_MAX);
  largest = largest.reshape(1, original.rows);
  // Depth -1 keeps 8 bits, and the conversion saturates: a magnified difference above 255 shows as
  // white.
  largest.convertTo(largest, -1, kDifferenceGain);
  return largest;
}

void writePng(const fs::path& path, const cv::Mat& image) {
  std::vector<uchar> png;
  cv::imencode(".png", image, png, {cv::IMWRITE_PNG_COMPRESSION, 9});
  writeFileAtomically(path.string(), std::string(png.begin(), png.end()));
}

cv::Size sizeAt(const cv::Mat& image, int scale) {
  const ScaledSize size = scaledSizeFor(image.cols, image.rows, scale);
  return {size.width, size.height};
}

void writeViewsOf(const cv::Mat& image, const cv::Rect& crop, const fs::path& folder,
                  const ViewRequest& request, int jobs) {
  writePng(folder / originalViewFile(), image(crop));
  struct Trip {
    Method method;
    int scale;
  };
  std::vector<Trip> trips;
  for (const Method method : request.methods)
    for (const int scale : request.scales) trips.push_back({method, scale});
  // Takes the last scale as the largest, so the scales must be ascending and not empty. Each
  // scratch is sized from it.
  const cv::Size largest = sizeAt(image, request.scales.back());
  // The lambda runs when a thread first asks for its scratch, so idle threads allocate none.
  tbb::enumerable_thread_specific<RoundTripScratch> scratches([&] {
    RoundTripScratch scratch;
    prepareScratch(scratch, image.size(), largest);
    return scratch;
  });
  tbb::task_arena arena(std::max(1, jobs));
  arena.execute([&] {
    tbb::parallel_for(size_t{0}, trips.size(), [&](size_t t) {
      const Trip& trip = trips[t];
      // This refers to the thread's own scratch, so both files must be written before the thread
      // starts another trip.
      const cv::Mat& result =
          roundTrip(trip.method, image, sizeAt(image, trip.scale), scratches.local());
      writePng(folder / roundTripViewFile(trip.method, trip.scale), result(crop));
      writePng(folder / differenceViewFile(trip.method, trip.scale),
               differenceMap(image(crop), result(crop)));
    });
  });
}

}  // namespace

// Picks the surveyed scale nearest to each target, dropping repeats. With 25, 50 and 200 surveyed,
// the targets up to 33 give 25, 50 and 75 give 50, and the rest give 200. The surveyed list must
// not be empty, because the nearest element is dereferenced unchecked.
std::vector<int> defaultViewScales(const std::vector<int>& surveyed) {
  std::vector<int> chosen;
  // 10, 33 and 150 are the contact sheet's targets.
  for (const int target : {2, 5, 10, 20, 33, 50, 75, 150, 250, 400}) {
    const int nearest = *std::min_element(surveyed.begin(), surveyed.end(), [&](int a, int b) {
      return std::abs(a - target) < std::abs(b - target);
    });
    if (std::find(chosen.begin(), chosen.end(), nearest) == chosen.end()) chosen.push_back(nearest);
  }
  std::sort(chosen.begin(), chosen.end());
  return chosen;
}

std::string originalViewFile() { return "original.png"; }

std::string roundTripViewFile(Method method, int scale) {
  return std::string(methodName(method)) + "-" + std::to_string(scale) + ".png";
}

std::string differenceViewFile(Method method, int scale) {
  return std::string(methodName(method)) + "-" + std::to_string(scale) + "-difference.png";
}

std::vector<InputViews> writeViews(const std::string& outDir, const ViewRequest& request, int jobs,
                                   const std::function<void(const std::string&)>& message) {
  const fs::path root = fs::path(outDir) / "views";
  // Clears an earlier run's files, which could otherwise remain beside the new ones.
  fs::remove_all(root);
  std::vector<InputViews> written;
  // The limit counts inputs written, so a skipped or unreadable one gives its place to a later
  // one.
  for (size_t i = 0; i < request.inputs.size() && written.size() < kViewInputs; ++i) {
    if (request.skippedInputs.count(static_cast<int>(i)) != 0) continue;
    const cv::Mat image = loadSurveyInput(request.inputs[i]);
    if (image.empty()) {
      message("scale-survey: cannot read " + request.inputs[i] + "; left out of the report's views");
      continue;
    }
    // Folders are numbered by place in the request, from 1, so a left-out input leaves a gap:
    // inputs 0 and 2 go to views/1 and views/3.
    const std::string folder = "views/" + std::to_string(i + 1);
    fs::create_directories(fs::path(outDir) / folder);
    const cv::Rect crop = shownPart(image);
    writeViewsOf(image, crop, fs::path(outDir) / folder, request, jobs);
    written.push_back({static_cast<int>(i), request.inputs[i], folder, image.size(), crop});
  }
  return written;
}
