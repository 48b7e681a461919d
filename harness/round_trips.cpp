#include "round_trips.h"

#include <opencv2/imgproc.hpp>

#include "bresenham_scaler.h"

namespace {

constexpr float kMidFactor = 0.5f;

bool isPackedPlane(const cv::Mat& plane) {
  return plane.type() == CV_8UC1 && plane.isContinuous() &&
         plane.step[0] == static_cast<size_t>(plane.cols);
}

std::array<cv::Mat, 3> createPlanes(cv::Size size) {
  return {cv::Mat(size, CV_8UC1), cv::Mat(size, CV_8UC1), cv::Mat(size, CV_8UC1)};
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
                   FullSizeImages& images) {
  cv::Mat nearestScaled(scaledSize, loadedImage.type());
  std::array<cv::Mat, 3> scaledPlanes = createPlanes(scaledSize);

  cv::resize(loadedImage, nearestScaled, scaledSize, 0, 0, cv::INTER_NEAREST);
  cv::split(loadedImage, images.splitPlanes.data());
  for (int c = 0; c < 3; ++c) scalePlane(images.splitPlanes[c], scaledPlanes[c]);
  cv::resize(nearestScaled, images.nearestResult, loadedImage.size(), 0, 0,
             cv::INTER_NEAREST);
  for (int c = 0; c < 3; ++c) scalePlane(scaledPlanes[c], images.enlargedPlanes[c]);
  cv::merge(images.enlargedPlanes.data(), images.enlargedPlanes.size(),
            images.bresenhamResult);
}
