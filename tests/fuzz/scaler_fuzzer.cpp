// libFuzzer target: random plane sizes up to 300, random mid-point factors
// (below 0.5, NaN and huge included), any SIMD level the machine has and
// random samples, on buffers of exactly the stated sizes, checked against
// the closed form.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "bresenham_scaler.h"
#include "scaler_oracle.h"
#include "simd_level.h"

namespace {

// Reads the input front to back; past its end, zeros.
class InputReader {
 public:
  InputReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  uint32_t take(int bytes) {
    uint32_t value = 0;
    for (int i = 0; i < bytes; ++i) value = value << 8 | (position_ < size_ ? data_[position_++] : 0);
    return value;
  }
  const uint8_t* rest(size_t* size) const {
    *size = size_ - position_;
    return data_ + position_;
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t position_ = 0;
};

int sizeFrom(InputReader& in) { return static_cast<int>(in.take(2) % 300) + 1; }

float factorFrom(InputReader& in) {
  const uint32_t bits = in.take(4);
  if (bits >> 31) {  // any float at all: NaN, infinities, negatives, huge values
    float factor;
    std::memcpy(&factor, &bits, sizeof factor);
    return factor;
  }
  return static_cast<float>(bits % 40000) / 10000.0f;  // 0 to 4
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  InputReader in(data, size);
  const int srcWidth = sizeFrom(in), srcHeight = sizeFrom(in);
  const int dstWidth = sizeFrom(in), dstHeight = sizeFrom(in);
  const float midFactor = factorFrom(in);
  const std::vector<SimdLevel> levels = supportedSimdLevels();
  forceSimdLevel(levels[in.take(1) % levels.size()]);
  size_t seedSize;
  const uint8_t* seed = in.rest(&seedSize);

  Samples src(static_cast<size_t>(srcWidth) * srcHeight);
  for (size_t i = 0; i < src.size(); ++i)
    src[i] = seedSize ? static_cast<uint8_t>(seed[i % seedSize] + i / seedSize) : 0;

  Samples plane(static_cast<size_t>(dstWidth) * dstHeight);
  bresenhamScalePlane(plane.data(), src.data(), srcWidth, srcHeight, dstWidth, dstHeight, midFactor);
  if (plane != oraclePlane(src, srcWidth, srcHeight, dstWidth, dstHeight, midFactor)) std::abort();

  Samples row(dstWidth);
  bresenhamScaleRow(row.data(), src.data(), srcWidth, dstWidth, midFactor);
  if (row != oracleRow(src.data(), srcWidth, dstWidth, midFactor)) std::abort();
  return 0;
}
