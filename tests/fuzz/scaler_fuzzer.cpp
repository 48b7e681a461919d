// libFuzzer target: random plane sizes up to 300, random mid-point factors
// (below 0.5, NaN and huge included), any SIMD level the machine has and
// random samples, on buffers of exactly the stated sizes, checked against
// the closed form: the packed plane functions, then the C interface with
// the shape, sample type, channels, strides, band and thread count taken
// from the input (a plan's run among them), and the frame functions.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "bresenham_scaler.h"
#include "scaler_oracle.h"
#include "simd_level.h"
#include "strided_image.h"

namespace {

// Reads the input front to back; past its end, zeros.
class InputReader {
 public:
  // Keeps only the pointer, so the bytes must outlive the reader.
  InputReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  uint32_t take(int bytes) {
    uint32_t value = 0;
    // The first byte ends up highest: 01 2C reads as 300. position_ stops at size_, so rest()
    // never starts beyond the end of the input.
    for (int i = 0; i < bytes; ++i) value = value << 8 | (position_ < size_ ? data_[position_++] : 0);
    return value;
  }
  // What take() has left over, possibly nothing. The position does not move, so callers take all
  // their parameters first and use the remainder as the seed for samples.
  const uint8_t* rest(size_t* size) const {
    *size = size_ - position_;
    return data_ + position_;
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t position_ = 0;
};

// 1 to 300, never 0: the bytes 01 2B (299) give 300, and 01 2C (300) wraps round to 1.
int sizeFrom(InputReader& in) { return static_cast<int>(in.take(2) % 300) + 1; }

float factorFrom(InputReader& in) {
  const uint32_t bits = in.take(4);
  if (bits >> 31) {  // any float at all: NaN, infinities, negatives, huge values
    float factor;
    std::memcpy(&factor, &bits, sizeof factor);
    return factor;
  }
  // Steps of 0.0001: 7500 gives 0.75, and the largest remainder, 39999, gives 3.9999.
  return static_cast<float>(bits % 40000) / 10000.0f;  // 0 to 4
}

// A strided image of the size, its padding and direction from the input.
template <typename Sample>
StridedImage<Sample> imageFrom(InputReader& in, int width, int height, int channels) {
  // One byte carries both choices: 0x85 is 133, which gives a padding of 133 % 9 = 7, and its top
  // bit sets the direction.
  const uint32_t layout = in.take(1);
  return StridedImage<Sample>::withPadding(width, height, channels, static_cast<int>(layout % 9),
                                           layout & 0x80);
}

template <typename Sample>
void fillFrom(StridedImage<Sample>& image, const uint8_t* seed, size_t seedSize) {
  // packed() serves here only for a vector of the right length; its values are all replaced. The
  // seed repeats over the image, and adding the repeat number i / seedSize makes the repeats
  // differ. The factor 257 puts a byte into both halves of a 16-bit sample (0xAB becomes 0xABAB)
  // and leaves an 8-bit one as it was, since 257 is 1 modulo 256. An empty seed gives zeros.
  std::vector<Sample> samples = image.packed();
  for (size_t i = 0; i < samples.size(); ++i)
    samples[i] = seedSize ? static_cast<Sample>(seed[i % seedSize] * 257u + i / seedSize) : 0;
  const size_t row = samples.size() / image.height();
  // Going from rowZero() by stride() follows the image's direction and writes only the samples of
  // each row, not the padding.
  for (int y = 0; y < image.height(); ++y)
    std::copy(samples.begin() + y * row, samples.begin() + (y + 1) * row,
              image.rowZero() + y * image.stride());
}

// One pixel call, whole, as a band or threaded, against the closed form;
// rows outside a band and the padding must keep their guard samples.
template <typename Sample, typename Whole, typename Rows, typename Threaded>
void checkPixels(InputReader& in, int srcWidth, int srcHeight, int dstWidth, int dstHeight,
                 float midFactor, Whole whole, Rows rows, Threaded threaded) {
  // Every parameter is taken whichever call is chosen, so the same bytes lead to the same band,
  // layouts and seed for all four.
  const int channels = static_cast<int>(in.take(1) % 4) + 1;
  const int how = static_cast<int>(in.take(1) % 4);
  // The modulus is dstHeight + 1 because endRow is exclusive: for a height of 4 both ends lie in 0
  // to 4. Equal ends make an empty band, after which no row may have changed.
  int firstRow = static_cast<int>(in.take(2) % (dstHeight + 1));
  int endRow = static_cast<int>(in.take(2) % (dstHeight + 1));
  if (firstRow > endRow) std::swap(firstRow, endRow);
  const int threads = static_cast<int>(in.take(1) % 5);
  StridedImage<Sample> src = imageFrom<Sample>(in, srcWidth, srcHeight, channels);
  StridedImage<Sample> dst = imageFrom<Sample>(in, dstWidth, dstHeight, channels);
  size_t seedSize;
  const uint8_t* seed = in.rest(&seedSize);
  fillFrom(src, seed, seedSize);
  // The destination as it was before the call, the expected content of rows outside the band.
  const std::vector<Sample> before = dst.packed();
  int code;
  if (how == 0) {
    // A whole-image call counts as a band of all rows, so one comparison at the end serves every
    // kind of call.
    firstRow = 0, endRow = dstHeight;
    code = whole(dst.rowZero(), dst.stride(), src.rowZero(), src.stride(), srcWidth, srcHeight,
                 dstWidth, dstHeight, channels, midFactor);
  } else if (how == 1) {
    code = rows(dst.rowZero(), dst.stride(), src.rowZero(), src.stride(), srcWidth, srcHeight,
                dstWidth, dstHeight, channels, midFactor, firstRow, endRow);
  } else if (how == 2) {
    firstRow = 0, endRow = dstHeight;
    code = threaded(dst.rowZero(), dst.stride(), src.rowZero(), src.stride(), srcWidth, srcHeight,
                    dstWidth, dstHeight, channels, midFactor, threads);
  } else {  // a plan of the shape, run on the band
    // Starts null so that the destroy call, which is reached even when creation fails, has a
    // defined value to work on.
    BresenhamScalerPlan* plan = nullptr;
    code = bresenhamScalerPlanCreate(&plan, srcWidth, srcHeight, dstWidth, dstHeight, channels,
                                     sizeof(Sample), midFactor);
    if (code == BRESENHAM_SCALER_OK)
      code = bresenhamScalerPlanRun(plan, dst.rowZero(), dst.stride(), src.rowZero(),
                                    src.stride(), firstRow, endRow);
    bresenhamScalerPlanDestroy(plan);
  }
  // Whatever was drawn, odd factors and empty bands included, must be accepted; abort() is what
  // makes libFuzzer record the input as a failure.
  if (code != BRESENHAM_SCALER_OK || !dst.paddingIntact()) std::abort();
  // The closed form is worked out for the whole image, though only the rows of the band are
  // compared with it.
  const std::vector<Sample> expected = oraclePixels(src.rowZero(), src.stride(), srcWidth,
                                                    srcHeight, dstWidth, dstHeight, channels,
                                                    midFactor);
  const std::vector<Sample> after = dst.packed();
  const size_t row = static_cast<size_t>(dstWidth) * channels;
  for (size_t i = 0; i < after.size(); ++i) {
    // From sample to row: at a width of 5 with 3 channels a row has 15 samples, so sample 31 lies
    // in row 2.
    const int y = static_cast<int>(i / row);
    const bool inBand = firstRow <= y && y < endRow;
    if (after[i] != (inBand ? expected[i] : before[i])) std::abort();
  }
}

void checkFrames(InputReader& in, int srcWidth, int srcHeight, int dstWidth, int dstHeight,
                 float midFactor) {
  // Chroma sizes round up: 7 becomes 4, and 1 stays 1, so a chroma plane is never empty.
  auto half = [](int length) { return (length + 1) / 2; };
  const bool nv12 = in.take(1) & 1;
  // For NV12 the U images hold both chroma components, interleaved as two channels; for I420 they
  // hold U alone.
  const int chroma = nv12 ? 2 : 1;
  StridedImage<uint8_t> srcY = imageFrom<uint8_t>(in, srcWidth, srcHeight, 1);
  StridedImage<uint8_t> dstY = imageFrom<uint8_t>(in, dstWidth, dstHeight, 1);
  StridedImage<uint8_t> srcU = imageFrom<uint8_t>(in, half(srcWidth), half(srcHeight), chroma);
  StridedImage<uint8_t> dstU = imageFrom<uint8_t>(in, half(dstWidth), half(dstHeight), chroma);
  // Drawn for NV12 too, which has no use for them, so that the seed starts at the same byte for
  // both formats.
  StridedImage<uint8_t> srcV = imageFrom<uint8_t>(in, half(srcWidth), half(srcHeight), 1);
  StridedImage<uint8_t> dstV = imageFrom<uint8_t>(in, half(dstWidth), half(dstHeight), 1);
  size_t seedSize;
  const uint8_t* seed = in.rest(&seedSize);
  for (auto* plane : {&srcY, &srcU, &srcV}) fillFrom(*plane, seed, seedSize);
  const int code =
      nv12 ? bresenhamScaleNV12(dstY.rowZero(), dstY.stride(), dstU.rowZero(), dstU.stride(),
                                srcY.rowZero(), srcY.stride(), srcU.rowZero(), srcU.stride(),
                                srcWidth, srcHeight, dstWidth, dstHeight, midFactor)
           : bresenhamScaleI420(dstY.rowZero(), dstY.stride(), dstU.rowZero(), dstU.stride(),
                                dstV.rowZero(), dstV.stride(), srcY.rowZero(), srcY.stride(),
                                srcU.rowZero(), srcU.stride(), srcV.rowZero(), srcV.stride(),
                                srcWidth, srcHeight, dstWidth, dstHeight, midFactor);
  if (code != BRESENHAM_SCALER_OK) std::abort();
  // Each plane must equal the closed form at its own size, the chroma planes with the same mid
  // factor as the luma plane.
  auto matches = [&](const StridedImage<uint8_t>& src, const StridedImage<uint8_t>& dst,
                     int channels) {
    return dst.paddingIntact() &&
           dst.packed() == oraclePixels(src.rowZero(), src.stride(), src.width(), src.height(),
                                        dst.width(), dst.height(), channels, midFactor);
  };
  if (!matches(srcY, dstY, 1) || !matches(srcU, dstU, chroma)) std::abort();
  if (!nv12 && !matches(srcV, dstV, 1)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  InputReader in(data, size);
  // Separate declarators are evaluated from left to right, unlike function arguments, so the order
  // of the bytes is fixed: eight for the sizes, four for the factor, then one each for the SIMD
  // level and the target.
  const int srcWidth = sizeFrom(in), srcHeight = sizeFrom(in);
  const int dstWidth = sizeFrom(in), dstHeight = sizeFrom(in);
  const float midFactor = factorFrom(in);
  const std::vector<SimdLevel> levels = supportedSimdLevels();
  // Forced anew for every input, so that a result does not depend on the level an earlier input
  // left behind.
  forceSimdLevel(levels[in.take(1) % levels.size()]);
  // The remainder 0 leaves the switch and goes on to the packed 8-bit functions below.
  switch (in.take(1) % 4) {
    case 1:
      checkPixels<uint8_t>(in, srcWidth, srcHeight, dstWidth, dstHeight, midFactor,
                           bresenhamScalePixels, bresenhamScalePixelsRows,
                           bresenhamScalePixelsThreaded);
      return 0;
    case 2:
      checkPixels<uint16_t>(in, srcWidth, srcHeight, dstWidth, dstHeight, midFactor,
                            bresenhamScalePixels16, bresenhamScalePixels16Rows,
                            bresenhamScalePixels16Threaded);
      return 0;
    case 3:
      checkFrames(in, srcWidth, srcHeight, dstWidth, dstHeight, midFactor);
      return 0;
    default:
      break;
  }
  size_t seedSize;
  const uint8_t* seed = in.rest(&seedSize);

  // Exactly width times height samples, so that a read past the plane leaves the allocation, where
  // a sanitizer can report it.
  Samples src(static_cast<size_t>(srcWidth) * srcHeight);
  for (size_t i = 0; i < src.size(); ++i)
    src[i] = seedSize ? static_cast<uint8_t>(seed[i % seedSize] + i / seedSize) : 0;

  Samples plane(static_cast<size_t>(dstWidth) * dstHeight);
  bresenhamScalePlane(plane.data(), src.data(), srcWidth, srcHeight, dstWidth, dstHeight, midFactor);
  if (plane != oraclePlane(src, srcWidth, srcHeight, dstWidth, dstHeight, midFactor)) std::abort();

  // The row function is given the top row of the same source, its first srcWidth samples.
  Samples row(dstWidth);
  bresenhamScaleRow(row.data(), src.data(), srcWidth, dstWidth, midFactor);
  if (row != oracleRow(src.data(), srcWidth, dstWidth, midFactor)) std::abort();
  return 0;
}
