/*
 * Takes one image to the scaled size and back twice, by cv::resize and plane by plane, charging
 * each stage to the timer. runRoundTrips handles one percentage: it lays the scaled images over
 * the reused storage, then runs both trips into the images that createFullSizeImages allocated
 * beforehand. The scaled images do not own their bytes, so they hold only until their buffer next
 * grows.
 */
#include "round_trips.h"

#include <algorithm>

#include <opencv2/imgproc.hpp>

#include "bresenham_scaler.h"

namespace {

constexpr float kMidFactor = 0.5f;

bool isPackedPlane(const cv::Mat& plane) {
  return plane.type() == CV_8UC1 && isPacked(plane);
}

std::array<cv::Mat, 3> createPlanes(cv::Size size) {
  return {cv::Mat(size, CV_8UC1), cv::Mat(size, CV_8UC1), cv::Mat(size, CV_8UC1)};
}

size_t imageBytes(cv::Size size, int type) {
  // Widened before multiplying, since 30000 x 30000 x 3 bytes already exceed an int.
  return static_cast<size_t>(size.width) * static_cast<size_t>(size.height) * CV_ELEM_SIZE(type);
}

void scalePlane(const cv::Mat& source, cv::Mat& destination) {
  // No stride is passed, so both planes must be packed; planewiseRoundTrip asserts this before its
  // first call.
  bresenhamScalePlane(destination.data, source.data, source.cols, source.rows,
                      destination.cols, destination.rows, kMidFactor);
}

}  // namespace

bool isPacked(const cv::Mat& image) {
  // step[0] is the row stride in bytes: 100 columns of CV_8UC3 are packed when it is 300.
  return image.dims == 2 && image.step[0] == image.cols * image.elemSize();
}

FullSizeImages createFullSizeImages(const cv::Mat& loadedImage) {
  CV_Assert(loadedImage.type() == CV_8UC3);
  const cv::Size size = loadedImage.size();
  return {createPlanes(size), createPlanes(size), cv::Mat(size, loadedImage.type()),
          cv::Mat(size, loadedImage.type())};
}

// A buffer that is too small grows by half as much again (never beyond what
// the largest size needs), so that a sweep reallocates it only a few dozen
// times. It is made of rows of kBufferRow bytes, so that it can hold more
// than INT_MAX bytes.
cv::Mat scaledImageIn(ScaledImageStorage& storage, int index, cv::Size size, int type) {
  constexpr size_t kBufferRow = 1 << 16;
  cv::Mat& buffer = storage.buffers[index];
  const size_t bytes = imageBytes(size, type);
  // The buffer is single-channel bytes, so total() is its size in bytes.
  if (buffer.total() < bytes) {
    const size_t largest = imageBytes(storage.largestSize, type);
    // Needing 1000 bytes with a largest size of 1200 gives min(1500, 1200) = 1200. The outer max
    // keeps the request whole even if it exceeds the largest size.
    const size_t grown = std::max(bytes, std::min(bytes + bytes / 2, largest));
    // Released first so that the storage does not hold the old and new memory together; the old
    // contents are not carried over.
    buffer.release();
    // Rounded up to whole rows: 100000 bytes take 2 rows, 131072 bytes.
    buffer.create(static_cast<int>((grown + kBufferRow - 1) / kBufferRow),
                  static_cast<int>(kBufferRow), CV_8UC1);
  }
  // A header over borrowed memory, with no reference count to keep the buffer alive.
  return cv::Mat(size, type, buffer.data);
}

void openCvRoundTrip(const cv::Mat& loadedImage, cv::Mat& scaled, cv::Mat& result,
                     int interpolation) {
  // `scaled` already has the wanted size and type, so resize writes into its memory instead of
  // allocating.
  cv::resize(loadedImage, scaled, scaled.size(), 0, 0, interpolation);
  cv::resize(scaled, result, loadedImage.size(), 0, 0, interpolation);
}

void planewiseRoundTrip(const cv::Mat& loadedImage, const RoundTripPlanes& planes,
                        PlaneScaler scalePlane, cv::Mat& result, StageTimer& timer) {
  cv::split(loadedImage, planes.split.data());
  timer.lap(Stage::SplitAndMerge);
  for (int c = 0; c < 3; ++c) {
    // Checked after the split, which would reallocate a plane whose size or type did not match.
    CV_Assert(isPackedPlane(planes.split[c]) && isPackedPlane(planes.scaled[c]) &&
              isPackedPlane(planes.enlarged[c]));
    scalePlane(planes.split[c], planes.scaled[c]);
  }
  for (int c = 0; c < 3; ++c) scalePlane(planes.scaled[c], planes.enlarged[c]);
  timer.lap(Stage::BresenhamRoundTrip);
  cv::merge(planes.enlarged.data(), planes.enlarged.size(), result);
  timer.lap(Stage::SplitAndMerge);
}

void bresenhamRoundTrip(const cv::Mat& loadedImage, const RoundTripPlanes& planes,
                        cv::Mat& result, StageTimer& timer) {
  planewiseRoundTrip(loadedImage, planes, scalePlane, result, timer);
}

void runRoundTrips(const cv::Mat& loadedImage, cv::Size scaledSize,
                   FullSizeImages& images, ScaledImageStorage& storage,
                   StageTimer& timer) {
  // Buffer 3 holds the colour image and 0 to 2 the planes, as all four are in use at once.
  cv::Mat nearestScaled = scaledImageIn(storage, 3, scaledSize, loadedImage.type());
  std::array<cv::Mat, 3> scaledPlanes;
  for (int c = 0; c < 3; ++c) scaledPlanes[c] = scaledImageIn(storage, c, scaledSize, CV_8UC1);
  timer.lap(Stage::Allocation);

  openCvRoundTrip(loadedImage, nearestScaled, images.nearestResult, cv::INTER_NEAREST);
  timer.lap(Stage::NearestRoundTrip);
  bresenhamRoundTrip(loadedImage, {images.splitPlanes, scaledPlanes, images.enlargedPlanes},
                     images.bresenhamResult, timer);
}
