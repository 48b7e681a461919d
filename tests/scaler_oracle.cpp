/*
 * Scales 8-bit planes by computing where each destination item falls in the source, so no item
 * depends on the one before it. positionOf answers that for one axis, with oracleThreshold
 * deciding between a plain copy and an average. oracleRow applies it to columns, oraclePlaneRow
 * applies it to rows on top of that, and oraclePlane strings the rows together.
 */
#include "scaler_oracle.h"

#include <climits>
#include <cstddef>

namespace {

// Number of final destination items pinned to the last source item; zero when shrinking. From 2 to
// 4 items it is 4 / 4 + 1 = 2, so items 2 and 3 both copy source item 1.
long long tailLengthOf(int srcLength, int dstLength) {
  return dstLength < srcLength ? 0 : dstLength / (2LL * srcLength) + 1;
}

uint8_t floorMean(uint8_t a, uint8_t b) { return static_cast<uint8_t>((a + b) / 2); }

// Where destination item i comes from: source item `whole`, averaged with
// the next one when `blend`.
struct SourcePosition {
  long long whole;
  bool blend;
};

SourcePosition positionOf(long long i, int srcLength, int dstLength,
                          float midFactor) {
  if (i >= dstLength - tailLengthOf(srcLength, dstLength))
    return {srcLength - 1, false};
  const long long exact = i * srcLength;
  return {exact / dstLength,
          exact % dstLength >= oracleThreshold(dstLength, midFactor)};
}

}  // namespace

// The product is cut to a whole number: length 5 at 0.5 gives 2. A factor of 1 or more never
// averages, as remainders stay below dstLength.
long long oracleThreshold(int dstLength, float midFactor) {
  const double factor = midFactor >= 0.5f ? midFactor : 0.5;
  const double product = dstLength * factor;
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
  if (!at.blend) return upper;
  const Samples lower =
      oracleRow(src + (at.whole + 1) * srcWidth, srcWidth, dstWidth, midFactor);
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
