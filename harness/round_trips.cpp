/*
 * Takes an image to another size and back by two routes: cv::resize on the interleaved pixels, and
 * the Bresenham scaler on one colour plane at a time, between a split and a merge. The full-size
 * images are made once and overwritten by each run, while the scaled ones are views over buffers
 * kept from run to run. Each step ends with a lap that names its stage.
 */
#include "round_trips.h"

#include <algorithm>
#include <climits>

#include <opencv2/imgproc.hpp>

#include "bresenham_scaler.h"

namespace {

constexpr float kMidFactor = 0.5f;

// The scaler is given pointers and sizes but no row stride, so rows must follow each other without
// padding.
bool isPackedPlane(const cv::Mat& plane) {
  return plane.type() == CV_8UC1 && plane.isContinuous() &&
         plane.step[0] == static_cast<size_t>(plane.cols);
}

// Three separate constructions, because copies of one cv::Mat would share the same pixels.
std::array<cv::Mat, 3> createPlanes(cv::Size size) {
  return {cv::Mat(size, CV_8UC1), cv::Mat(size, CV_8UC1), cv::Mat(size, CV_8UC1)};
}

size_t imageBytes(cv::Size size, int type) {
  return static_cast<size_t>(size.width) * static_cast<size_t>(size.height) * CV_ELEM_SIZE(type);
}

// A packed image of `size` and `type` over `buffer`. When too small the
// buffer grows by half as much again (never beyond what the largest size
// needs), so that a sweep reallocates it only a few dozen times.
cv::Mat imageIn(cv::Mat& buffer, cv::Size size, int type, cv::Size largestSize) {
  const size_t bytes = imageBytes(size, type);
  if (buffer.total() < bytes) {
    // A need of 1000 bytes allocates 1500, or 1200 if the largest size needs only that.
    const size_t grown = std::max(bytes, std::min(bytes + bytes / 2, imageBytes(largestSize, type)));
    // The old pixels are dropped, not copied; runRoundTrips fills each scaled image before reading
    // it.
    buffer.release();
    buffer.create(1, static_cast<int>(std::min<size_t>(grown, INT_MAX)), CV_8UC1);
  }
  // This header does not own its pixels: it is valid only until `buffer` is reallocated or
  // released.
  return cv::Mat(size, type, buffer.data);
}

}  // namespace

FullSizeImages createFullSizeImages(const cv::Mat& loadedImage) {
  CV_Assert(loadedImage.type() == CV_8UC3);
  const cv::Size size = loadedImage.size();
  return {createPlanes(size), createPlanes(size), cv::Mat(size, loadedImage.type()),
          cv::Mat(size, loadedImage.type())};
}

void scalePlane(const cv::Mat& source, cv::Mat& destination) {
  CV_Assert(isPackedPlane(source) && isPackedPlane(destination));
  bresenhamScalePlane(destination.data, source.data, source.cols, source.rows,
                      destination.cols, destination.rows, kMidFactor);
}

void runRoundTrips(const cv::Mat& loadedImage, cv::Size scaledSize,
                   FullSizeImages& images, ScaledImageStorage& storage,
                   StageTimer& timer) {
  // Buffer 3 holds the interleaved image, buffers 0 to 2 one plane each.
  cv::Mat nearestScaled =
      imageIn(storage.buffers[3], scaledSize, loadedImage.type(), storage.largestSize);
  std::array<cv::Mat, 3> scaledPlanes;
  for (int c = 0; c < 3; ++c)
    scaledPlanes[c] = imageIn(storage.buffers[c], scaledSize, CV_8UC1, storage.largestSize);
  timer.lap(Stage::Allocation);

  // The destination already has the right size and type, so cv::resize writes into the storage
  // instead of allocating.
  cv::resize(loadedImage, nearestScaled, scaledSize, 0, 0, cv::INTER_NEAREST);
  timer.lap(Stage::NearestRoundTrip);
  cv::split(loadedImage, images.splitPlanes.data());
  timer.lap(Stage::SplitAndMerge);
  for (int c = 0; c < 3; ++c) scalePlane(images.splitPlanes[c], scaledPlanes[c]);
  timer.lap(Stage::BresenhamRoundTrip);
  cv::resize(nearestScaled, images.nearestResult, loadedImage.size(), 0, 0,
             cv::INTER_NEAREST);
  timer.lap(Stage::NearestRoundTrip);
  for (int c = 0; c < 3; ++c) scalePlane(scaledPlanes[c], images.enlargedPlanes[c]);
  timer.lap(Stage::BresenhamRoundTrip);
  cv::merge(images.enlargedPlanes.data(), images.enlargedPlanes.size(),
            images.bresenhamResult);
  timer.lap(Stage::SplitAndMerge);
}
