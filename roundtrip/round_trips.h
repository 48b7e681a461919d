// Both round trips of one percentage: the loaded image down to the scaled
// size and back to full size, by OpenCV's nearest-neighbour resize and plane
// by plane by the Bresenham scaler.
#pragma once

#include <array>

#include <opencv2/core.hpp>

#include "stage_timer.h"

// The full-size working images, created once before the sweep and
// rewritten completely at every percentage.
struct FullSizeImages {
  std::array<cv::Mat, 3> splitPlanes;     // channel c of the loaded image
  std::array<cv::Mat, 3> enlargedPlanes;  // scaled plane c back at full size
  cv::Mat nearestResult;                  // nearest-neighbour round trip
  cv::Mat bresenhamResult;                // enlarged planes merged
};

// Whether the image's rows lie back to back, with no bytes between them.
// (OpenCV's isContinuous() also demands that the image fit in INT_MAX bytes.)
bool isPacked(const cv::Mat& image);

// `loadedImage` must be an 8-bit three-channel image.
FullSizeImages createFullSizeImages(const cv::Mat& loadedImage);

// Backing storage of the four scaled images (three planes and the
// nearest-neighbour colour image). It grows with the scale and is kept from
// one percentage to the next: fresh pages for every percentage cost more
// than the scaling itself.
struct ScaledImageStorage {
  cv::Size largestSize;            // the scaled size of the last percentage
  std::array<cv::Mat, 4> buffers;  // packed byte buffers
};

// A packed image of `size` and `type` over buffer `index` of `storage`,
// which grows when too small.
cv::Mat scaledImageIn(ScaledImageStorage& storage, int index, cv::Size size, int type);

// `loadedImage` down to the size of `scaled` and back to its own size in
// `result`, both ways by cv::resize with `interpolation`.
void openCvRoundTrip(const cv::Mat& loadedImage, cv::Mat& scaled, cv::Mat& result,
                     int interpolation);

// The working planes of one planewise round trip: the loaded image's
// channels, the scaled planes, and the planes back at full size.
struct RoundTripPlanes {
  std::array<cv::Mat, 3>& split;
  std::array<cv::Mat, 3>& scaled;
  std::array<cv::Mat, 3>& enlarged;
};

// Scales one packed single-channel plane into another of its own size.
using PlaneScaler = void (*)(const cv::Mat& source, cv::Mat& destination);

// `loadedImage` split into its planes, each plane down to the size of the
// scaled planes and back by `scalePlane`, merged into `result`. Every plane
// must be packed; `split` and `enlarged` have the loaded size.
void planewiseRoundTrip(const cv::Mat& loadedImage, const RoundTripPlanes& planes,
                        PlaneScaler scalePlane, cv::Mat& result, StageTimer& timer);

// The planewise round trip by the Bresenham scaler.
void bresenhamRoundTrip(const cv::Mat& loadedImage, const RoundTripPlanes& planes,
                        cv::Mat& result, StageTimer& timer);

// Both round trips of one percentage of the sweep.
void runRoundTrips(const cv::Mat& loadedImage, cv::Size scaledSize,
                   FullSizeImages& images, ScaledImageStorage& storage,
                   StageTimer& timer);
