/*
 * Works out scaled output from positions alone, for packed 8-bit planes and for interleaved 8- or
 * 16-bit pixels. Both paths use positionOf for each axis, average along the row first and then
 * between two rows, and drop the fraction at each step. The plane functions build whole rows and
 * merge them, while oraclePixels fetches up to four source samples for each output sample.
 */
#include "scaler_oracle.h"

#include <climits>
#include <cstddef>

namespace {

long long tailLengthOf(int srcLength, int dstLength) {
  return dstLength < srcLength ? 0 : dstLength / (2LL * srcLength) + 1;
}

// The sum is taken as int, so it cannot wrap at 255; 10 and 13 give 11.
uint8_t floorMean(uint8_t a, uint8_t b) { return static_cast<uint8_t>((a + b) / 2); }

// Where destination item i comes from: source item `whole`, averaged with
// the next one when `blend`.
struct SourcePosition {
  long long whole;
  bool blend;
};

SourcePosition positionOf(long long i, int srcLength, int dstLength,
                          float midFactor) {
  // When enlarging, this keeps a blend from reaching past the last source item. With 2 items
  // scaled to 4, item 1 has remainder 2, meets the threshold 2 and averages items 0 and 1; items 2
  // and 3 stop here.
  if (i >= dstLength - tailLengthOf(srcLength, dstLength))
    return {srcLength - 1, false};
  // The long long index keeps this product from overflowing int on large sizes.
  const long long exact = i * srcLength;
  return {exact / dstLength,
          exact % dstLength >= oracleThreshold(dstLength, midFactor)};
}

}  // namespace

long long oracleThreshold(int dstLength, float midFactor) {
  const double factor = midFactor >= 0.5f ? midFactor : 0.5;
  const double product = dstLength * factor;
  // A remainder can never reach LLONG_MAX, so such lengths only copy.
  return product >= 2147483648.0 ? LLONG_MAX : static_cast<long long>(product);
}

Samples oracleRow(const uint8_t* src, int srcWidth, int dstWidth,
                  float midFactor) {
  Samples row(dstWidth);
  for (int x = 0; x < dstWidth; ++x) {
    const SourcePosition at = positionOf(x, srcWidth, dstWidth, midFactor);
    row[x] = at.blend ? floorMean(src[at.whole], src[at.whole + 1]) : src[at.whole];
  }
  return row;
}

Samples oraclePlaneRow(const uint8_t* src, int srcWidth, int srcHeight,
                       int dstWidth, int dstHeight, int row, float midFactor) {
  const SourcePosition at = positionOf(row, srcHeight, dstHeight, midFactor);
  Samples upper = oracleRow(src + at.whole * srcWidth, srcWidth, dstWidth, midFactor);
  // Leaving here also avoids reading a row below the source when the last row is copied.
  if (!at.blend) return upper;
  const Samples lower =
      oracleRow(src + (at.whole + 1) * srcWidth, srcWidth, dstWidth, midFactor);
  // Rounding down twice makes the order matter: 1,0 above 1,2 gives 0 and 1, then 0, although the
  // mean of all four is 1.
  for (int x = 0; x < dstWidth; ++x) upper[x] = floorMean(upper[x], lower[x]);
  return upper;
}

Samples oraclePlane(const Samples& src, int srcWidth, int srcHeight,
                    int dstWidth, int dstHeight, float midFactor) {
  Samples plane;
  plane.reserve(static_cast<std::size_t>(dstWidth) * dstHeight);
  for (int y = 0; y < dstHeight; ++y) {
    const Samples row = oraclePlaneRow(src.data(), srcWidth, srcHeight, dstWidth,
                                       dstHeight, y, midFactor);
    plane.insert(plane.end(), row.begin(), row.end());
  }
  return plane;
}

template <typename Sample>
std::vector<Sample> oraclePixels(const Sample* src, std::ptrdiff_t srcStride, int srcWidth,
                                 int srcHeight, int dstWidth, int dstHeight, int channels,
                                 float midFactor) {
  auto mean = [](long long a, long long b) { return (a + b) / 2; };
  std::vector<Sample> dst;
  dst.reserve(static_cast<std::size_t>(dstWidth) * channels * dstHeight);
  for (int y = 0; y < dstHeight; ++y) {
    const SourcePosition down = positionOf(y, srcHeight, dstHeight, midFactor);
    for (int x = 0; x < dstWidth; ++x) {
      const SourcePosition across = positionOf(x, srcWidth, dstWidth, midFactor);
      for (int c = 0; c < channels; ++c) {
        // The stride counts samples, not bytes, and may be negative for rows stored bottom-up.
        auto at = [&](long long row, long long column) -> long long {
          return src[row * srcStride + column * channels + c];
        };
        auto alongRow = [&](long long row) {
          return across.blend ? mean(at(row, across.whole), at(row, across.whole + 1))
                              : at(row, across.whole);
        };
        const long long value = down.blend ? mean(alongRow(down.whole), alongRow(down.whole + 1))
                                           : alongRow(down.whole);
        dst.push_back(static_cast<Sample>(value));
      }
    }
  }
  return dst;
}

// The template's body is in this .cpp, so other files can link only against the sample types
// instantiated here.
template std::vector<uint8_t> oraclePixels(const uint8_t*, std::ptrdiff_t, int, int, int, int,
                                           int, float);
template std::vector<uint16_t> oraclePixels(const uint16_t*, std::ptrdiff_t, int, int, int, int,
                                            int, float);
