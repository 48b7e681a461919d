#include "bench_images.h"

#include <cstring>

namespace {

uint64_t nextNoise(uint64_t& state) {
  // xorshift64*: plenty for samples that only need to defeat patterns.
  state ^= state >> 12;
  state ^= state << 25;
  state ^= state >> 27;
  return state * 0x2545F4914F6CDD1DULL;
}

}  // namespace

void fillWithNoise(cv::Mat& image, uint64_t seed) {
  uint64_t state = seed * 0x9E3779B97F4A7C15ULL + 1;
  const std::size_t rowBytes = image.cols * image.elemSize();
  for (int y = 0; y < image.rows; ++y) {
    uint8_t* row = image.ptr<uint8_t>(y);
    std::size_t x = 0;
    for (; x + 8 <= rowBytes; x += 8) {
      const uint64_t word = nextNoise(state);
      std::memcpy(row + x, &word, 8);
    }
    const uint64_t word = nextNoise(state);
    std::memcpy(row + x, &word, rowBytes - x);
  }
}

cv::Mat makeImage(int width, int height, int type, bool region, uint64_t seed) {
  cv::Mat image;
  if (region) {
    // A region of a larger image: 3 pixels in (so rows start off any vector
    // boundary), 2 rows down, with 61 pixels of the parent beside each row.
    cv::Mat parent(height + 4, width + 64, type, cv::Scalar::all(0));
    image = parent(cv::Rect(3, 2, width, height));
  } else {
    image = cv::Mat(height, width, type);
  }
  fillWithNoise(image, seed);
  return image;
}

std::size_t frameBytes(const BenchFrame& frame) {
  std::size_t bytes = 0;
  for (const cv::Mat& plane : frame.planes) bytes += plane.total() * plane.elemSize();
  return bytes;
}
