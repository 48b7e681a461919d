// An image of interleaved pixels in a heap buffer of exactly its rows and
// the padding between them (none after the last row), so that the
// sanitizer build catches a read or write past either end; the padding
// holds guard samples that the scaler must leave alone. A negative stride
// lays the rows out bottom-up, row 0 last.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <vector>

template <typename Sample>
class StridedImage {
 public:
  static constexpr Sample kGuard = static_cast<Sample>(0xA5A5);

  StridedImage(int width, int height, int channels, std::ptrdiff_t stride)
      : width_(width), height_(height), channels_(channels), stride_(stride),
        buffer_(static_cast<std::size_t>(height - 1) * magnitude() + rowSamples(), kGuard) {}

  // Rows `padding` samples longer than their pixels; bottom-up if asked.
  static StridedImage withPadding(int width, int height, int channels, int padding,
                                  bool bottomUp) {
    const std::ptrdiff_t stride = static_cast<std::ptrdiff_t>(width) * channels + padding;
    return StridedImage(width, height, channels, bottomUp ? -stride : stride);
  }

  Sample* rowZero() {
    return buffer_.data() + (stride_ < 0 ? static_cast<std::ptrdiff_t>(height_ - 1) * magnitude()
                                         : 0);
  }
  const Sample* rowZero() const { return const_cast<StridedImage*>(this)->rowZero(); }
  std::ptrdiff_t stride() const { return stride_; }
  int width() const { return width_; }
  int height() const { return height_; }
  int channels() const { return channels_; }

  void fillRandom(std::mt19937& rng) {
    std::uniform_int_distribution<int> sample(0, (1 << (8 * sizeof(Sample))) - 1);
    for (int y = 0; y < height_; ++y)
      for (std::size_t i = 0; i < rowSamples(); ++i) rowZero()[y * stride_ + i] = static_cast<Sample>(sample(rng));
  }

  // The pixels, rows packed one after another.
  std::vector<Sample> packed() const {
    std::vector<Sample> rows;
    for (int y = 0; y < height_; ++y)
      rows.insert(rows.end(), rowZero() + y * stride_, rowZero() + y * stride_ + rowSamples());
    return rows;
  }

  // Rows firstRow <= y < endRow, packed.
  std::vector<Sample> packedRows(int firstRow, int endRow) const {
    const std::vector<Sample> all = packed();
    return {all.begin() + firstRow * rowSamples(), all.begin() + endRow * rowSamples()};
  }

  bool paddingIntact() const {
    for (std::size_t i = 0; i < buffer_.size(); ++i)
      if (i % magnitude() >= rowSamples() && buffer_[i] != kGuard) return false;
    return true;
  }

  const std::vector<Sample>& buffer() const { return buffer_; }

 private:
  std::size_t magnitude() const { return static_cast<std::size_t>(std::llabs(stride_)); }
  std::size_t rowSamples() const { return static_cast<std::size_t>(width_) * channels_; }

  int width_, height_, channels_;
  std::ptrdiff_t stride_;
  std::vector<Sample> buffer_;
};
