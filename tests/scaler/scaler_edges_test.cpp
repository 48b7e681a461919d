// The choices made where the scaler's domain ends, its row-scaling budget,
// and planes too large for an int offset.
#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <map>
#include <memory>
#include <random>

#include "bresenham_scaler.h"
#include "plane_walk.h"
#include "scaler_oracle.h"

namespace {

// Tests the scaler at the limits of what it accepts and of what it may cost. Sizes below one must
// leave the buffer alone, and low factors must match 0.5. For the cost, counting kernels wrap the
// reference ones and tally source rows in the shared `rowCalls`, which countRowCalls clears, fills
// through walkPlane and sums for comparison with bounds that depend on the two heights. The last
// test scales to more than 2^31 samples and checks chosen rows against the oracle.
constexpr uint8_t kUntouched = 0xA5;

TEST(ScalerDomain, SizesBelowOneTouchNothing) {
  // The value differs from the fill of the destination, so even one scaled sample would show.
  const Samples src(64, 9);
  const int sizes[][4] = {{0, 4, 4, 4}, {4, 0, 4, 4}, {4, 4, 0, 4},
                          {4, 4, 4, 0}, {-3, 4, 4, 4}, {4, 4, 4, -1}};
  for (const auto& s : sizes) {
    Samples dst(64, kUntouched);
    bresenhamScalePlane(dst.data(), src.data(), s[0], s[1], s[2], s[3], 0.5f);
    EXPECT_EQ(dst, Samples(64, kUntouched)) << s[0] << s[1] << s[2] << s[3];
  }
  for (const auto& widths : {std::pair{0, 4}, std::pair{4, 0}, std::pair{-1, -1}}) {
    Samples dst(8, kUntouched);
    bresenhamScaleRow(dst.data(), src.data(), widths.first, widths.second, 0.5f);
    EXPECT_EQ(dst, Samples(8, kUntouched));
  }
}

// Below 0.5 the walk would need a sample past the row or a row below the
// last; such factors give exactly the 0.5 output, on exact-size buffers.
TEST(ScalerDomain, FactorsBelowHalfActAsHalf) {
  std::mt19937 rng(3);
  std::uniform_int_distribution<int> length(1, 40), sample(0, 255);
  for (int i = 0; i < 500; ++i) {
    const int sw = length(rng), sh = length(rng), dw = length(rng), dh = length(rng);
    Samples src(static_cast<size_t>(sw) * sh);
    for (auto& s : src) s = static_cast<uint8_t>(sample(rng));
    Samples half(static_cast<size_t>(dw) * dh);
    bresenhamScalePlane(half.data(), src.data(), sw, sh, dw, dh, 0.5f);
    // NaN needs its own case: each ordered comparison with it is false, so a clamp written as "if
    // below 0.5" would let it through.
    for (float low : {0.49f, 0.1f, 0.0f, -1.0f, std::nanf("")}) {
      Samples dst(half.size());
      bresenhamScalePlane(dst.data(), src.data(), sw, sh, dw, dh, low);
      ASSERT_EQ(dst, half) << sw << "x" << sh << " -> " << dw << "x" << dh << " at " << low;
    }
  }
}

// Counts row-scaler calls per source row through the walk.
std::map<const uint8_t*, int> rowCalls;
// The key is the address of the source row, which tells rows apart even though they all hold the
// same samples.
void countingScaleRow(uint8_t* dst, const uint8_t* src, const RowPlan& plan) {
  ++rowCalls[src];
  scaleRowReference(dst, src, plan);
}
void countingScaleRowPair(uint8_t* scan, uint8_t* ahead, const uint8_t* src,
                          const uint8_t* srcBelow, const RowPlan& plan) {
  ++rowCalls[src];
  ++rowCalls[srcBelow];
  scaleRowPairReference(scan, ahead, src, srcBelow, plan);
}

// Counts `srcBelow` alone, because the other two buffers hold rows that are already scaled.
void countingScaleBelowAndAverage(uint8_t* scan, uint8_t* ahead, const uint8_t* srcBelow,
                                  const RowPlan& plan) {
  ++rowCalls[srcBelow];
  scaleBelowAndAverageReference(scan, ahead, srcBelow, plan);
}

void countingScaleBelowAndAverageInto(uint8_t* out, uint8_t* lower, const uint8_t* upper,
                                      const uint8_t* srcBelow, const RowPlan& plan) {
  ++rowCalls[srcBelow];
  scaleBelowAndAverageIntoReference(out, lower, upper, srcBelow, plan);
}

// Returns the number of row scalings for one pair of heights. The averaging kernels go in
// uncounted, since they read only scaled rows.
int countRowCalls(int srcHeight, int dstHeight) {
  // The map outlives a call, and a later source buffer may reuse an address, so old counts have to
  // go first.
  rowCalls.clear();
  const Samples src(static_cast<size_t>(3) * srcHeight, 1);
  Samples dst(static_cast<size_t>(5) * dstHeight);
  walkPlane(dst.data(), src.data(), 3, srcHeight, 5, dstHeight, 0.5f,
            PlaneKernels{countingScaleRow, countingScaleRowPair, averageRowsReference,
                         countingScaleBelowAndAverage, averageRowsIntoReference<uint8_t>,
                         countingScaleBelowAndAverageInto});
  int total = 0;
  for (const auto& [row, calls] : rowCalls) {
    EXPECT_LE(calls, 2) << "a source row scaled more than once per line buffer";
    total += calls;
  }
  return total;
}

TEST(PlaneWalk, ScalesEachSourceRowAtMostOncePerLineBuffer) {
  for (int srcHeight = 1; srcHeight <= 30; ++srcHeight)
    for (int dstHeight = 1; dstHeight <= 30; ++dstHeight) {
      SCOPED_TRACE(std::to_string(srcHeight) + " -> " + std::to_string(dstHeight));
      const int calls = countRowCalls(srcHeight, dstHeight);
      if (dstHeight > srcHeight) {
        EXPECT_GE(calls, srcHeight);
        EXPECT_LE(calls, srcHeight + 1);
      } else if (dstHeight == srcHeight) {
        EXPECT_EQ(calls, srcHeight);
      } else if (srcHeight % dstHeight == 0 && dstHeight >= 2) {
        // With a whole factor the remainder is 0 at each output row, so none is averaged: 8 to 4
        // scales 4 rows. A height of 1 is left out because its threshold is 0, which makes 3 to 1
        // average two rows.
        EXPECT_EQ(calls, dstHeight);
      } else {
        // An output row draws on two source rows at most. For 5 to 3 the rows used are 0, then 1
        // and 2, then 3 and 4: 5 calls, within min(5, 6).
        EXPECT_LE(calls, std::min(srcHeight, 2 * dstHeight));
      }
    }
}

// 65,536 x 32,769 destination samples are more than 2^31: row offsets must
// not be int products.
TEST(PlaneWalk, ScalesPlanesBeyondTwoGigasamples) {
  const int srcWidth = 5, srcHeight = 3, dstWidth = 65536, dstHeight = 32769;
  const Samples src = {0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120, 130, 140};
  // Being a size_t, it makes the products below size_t too, where int would overflow.
  const size_t rowBytes = dstWidth;
  // new[] leaves the bytes uninitialised, which spares a pass over 2 GiB that a vector would spend
  // on zeroing.
  std::unique_ptr<uint8_t[]> dst(new uint8_t[rowBytes * dstHeight]);
  bresenhamScalePlane(dst.get(), src.data(), srcWidth, srcHeight, dstWidth, dstHeight,
                      0.5f);
  // Row 10922 is the last one that starts in source row 0. Row 16384 has remainder 16383, one
  // short of the threshold 16384, so it is not averaged. Row 32768 starts at offset 2^31, the
  // first that an int cannot hold.
  for (int row : {0, 1, 10922, 16384, 32767, 32768}) {
    const Samples expected = oraclePlaneRow(src.data(), srcWidth, srcHeight, dstWidth,
                                            dstHeight, row, 0.5f);
    const uint8_t* actual = dst.get() + rowBytes * row;
    ASSERT_TRUE(std::equal(expected.begin(), expected.end(), actual)) << "row " << row;
  }
}

}  // namespace
