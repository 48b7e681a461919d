// Images for the benchmarks, held in cv::Mat so that OpenCV, libyuv and the
// Bresenham scaler all work on the very same buffers: a frame is one or more
// planes (one for interleaved pixels, three for I420, two for NV12), each
// filled with random samples and touched before any timing, so that no
// first-touch page fault lands inside a measurement.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

struct BenchFrame {
  std::vector<cv::Mat> planes;
};

// Fills every byte of `image` (a region or a whole matrix) with noise, much
// faster than cv::randu on planes of hundreds of megabytes.
void fillWithNoise(cv::Mat& image, uint64_t seed);

// A width x height image of `type`; a region of a larger matrix (rows
// padded, the region starting off the matrix's alignment) when `region`.
cv::Mat makeImage(int width, int height, int type, bool region, uint64_t seed);

// Sample stride of a plane, as the C interface and libyuv count it.
inline ptrdiff_t sampleStride(const cv::Mat& plane) {
  return static_cast<ptrdiff_t>(plane.step[0] / plane.elemSize1());
}

template <typename T>
T* samples(cv::Mat& plane) {
  return reinterpret_cast<T*>(plane.data);
}
template <typename T>
const T* samples(const cv::Mat& plane) {
  return reinterpret_cast<const T*>(plane.data);
}

// Chroma size of a frame of luma size `luma`, rounded up as libyuv rounds it.
inline cv::Size chromaSize(cv::Size luma) {
  return {(luma.width + 1) / 2, (luma.height + 1) / 2};
}

// Bytes of every plane of a frame.
std::size_t frameBytes(const BenchFrame& frame);
