// The row scaler's table of edge cases, run through the public function,
// the reference kernel and the closed-form oracle.
#include <gtest/gtest.h>

#include "bresenham_scaler.h"
#include "bresenham_steps.h"
#include "row_kernels.h"
#include "sample_text.h"
#include "simd_levels.h"
#include "scaler_oracle.h"

namespace {

// Checks the row scaler against a table of short rows, and the two pieces it rests on against
// fixed numbers. The table test parses a row, scales it by the public function at the SIMD levels,
// by the reference kernel with a row plan, and by the oracle, and wants one answer from them.
// Separate tests pin the step lengths and threshold for chosen widths, and the floor mean for all
// 65,536 pairs of bytes.
struct RowCase {
  const char* source;
  int dstWidth;
  const char* expected;
  float midFactor;
};

std::ostream& operator<<(std::ostream& out, const RowCase& c) {
  return out << "[" << c.source << "] -> " << c.dstWidth << " at " << c.midFactor;
}

// Output i sits at i * source / destination, and averages with the next sample once the remainder
// reaches the threshold. For 4 to 3 at 0.5 the threshold is 1: output 1 is 4/3, index 1 remainder
// 1, so (20 + 30) / 2 = 25. At 0.75 the threshold is 2, so output 1 stays 20 and output 2, with
// remainder 2, is 35.
const RowCase kRowCases[] = {
    {"10 20 30 40", 1, "15", 0.5f},
    {"10 20 30 40", 2, "10 30", 0.5f},
    {"10 20 30 40", 3, "10 25 35", 0.5f},
    {"10 20 30 40", 4, "10 20 30 40", 0.5f},
    {"10 20 30 40", 5, "10 15 25 35 40", 0.5f},
    {"10 20 30 40", 6, "10 15 20 30 35 40", 0.5f},
    {"10 20 30 40", 7, "10 15 20 25 30 35 40", 0.5f},
    {"10 20 30 40", 8, "10 15 20 25 30 35 40 40", 0.5f},
    {"100", 1, "100", 0.5f},
    {"100", 5, "100 100 100 100 100", 0.5f},
    {"10 20 30", 2, "10 25", 0.5f},
    {"10 20 30 40 50", 4, "10 20 35 45", 0.5f},
    {"10 20 30 40 50", 5, "10 20 30 40 50", 0.5f},
    {"0 90", 9, "0 0 45 45 45 90 90 90 90", 0.5f},
    {"0 100", 4, "0 50 100 100", 0.5f},
    {"0 100 200", 7, "0 50 50 100 150 200 200", 0.5f},
    {"0 255", 1, "127", 0.5f},
    {"10 20 30 40 50 60 70 80", 3, "10 35 65", 0.5f},
    // Whole-factor shrinks pick samples 0, k, 2k... without averaging.
    {"10 20 30 40 50 60 70 80 90", 3, "10 40 70", 0.5f},
    {"10 20 30 40 50 60 70 80", 4, "10 30 50 70", 0.5f},
    // The factor only moves the averaging threshold.
    {"10 20 30 40", 3, "10 20 30", 1.0f},
    {"10 20 30 40", 5, "10 10 20 30 40", 1.0f},
    {"10 20 30 40", 3, "10 20 35", 0.75f},
    {"10 20 30 40", 5, "10 15 25 30 40", 0.75f},
    // Factors below 0.5 act as 0.5; a threshold beyond int never averages.
    {"0 90", 9, "0 0 45 45 45 90 90 90 90", 0.1f},
    {"0 100", 4, "0 50 100 100", 0.0f},
    {"10 20 30 40", 1, "10", 3.0e9f},
};

class RowTable : public ::testing::TestWithParam<RowCase> {};

TEST_P(RowTable, PublicReferenceAndOracleAgreeWithTable) {
  const RowCase& c = GetParam();
  // A row is written as a plane of one line, so its width is simply the number of samples parsed.
  const Samples source = parsePlane(c.source).samples;
  const Samples expected = parsePlane(c.expected).samples;
  const int srcWidth = static_cast<int>(source.size());

  atEverySimdLevel([&] {
    Samples viaPublic(c.dstWidth);
    bresenhamScaleRow(viaPublic.data(), source.data(), srcWidth, c.dstWidth, c.midFactor);
    EXPECT_EQ(viaPublic, expected);
  });

  Samples viaReference(c.dstWidth);
  scaleRowReference(viaReference.data(), source.data(),
                    makeRowPlan(srcWidth, c.dstWidth, c.midFactor));
  EXPECT_EQ(viaReference, expected);

  EXPECT_EQ(oracleRow(source.data(), srcWidth, c.dstWidth, c.midFactor), expected);
}

INSTANTIATE_TEST_SUITE_P(EdgeCases, RowTable, ::testing::ValuesIn(kRowCases));

TEST(BresenhamSteps, TailAndThresholdFollowTheWidths) {
  // At a factor of 0.5 the threshold is half the destination width rounded down: 1, 3 and 9 give
  // 0, 1 and 4. A threshold of 0 is why 4 to 1 averages even at remainder 0.
  EXPECT_EQ(makeBresenhamSteps(4, 1, 0.5f).threshold, 0);
  EXPECT_EQ(makeBresenhamSteps(4, 3, 0.5f).threshold, 1);
  EXPECT_EQ(makeBresenhamSteps(4, 9, 0.5f).threshold, 4);
  EXPECT_EQ(makeBresenhamSteps(2, 9, 0.5f).tailLength, 3);
  EXPECT_EQ(makeBresenhamSteps(4, 4, 0.5f).tailLength, 1);
  EXPECT_EQ(makeBresenhamSteps(4, 8, 0.5f).tailLength, 2);
  EXPECT_EQ(makeBresenhamSteps(1, 1, 0.5f).bodyLength, 0);
  EXPECT_EQ(makeBresenhamSteps(5, 4, 0.5f).tailLength, 0);
}

TEST(AveragePixels, IsTheFloorMeanInEitherOrder) {
  // The sum needs more than eight bits: 255 + 255 is 510, and its half must still be 255. Odd sums
  // round down, so 10 + 21 = 31 gives 15.
  EXPECT_EQ(averagePixels(0, 255), 127);
  EXPECT_EQ(averagePixels(255, 255), 255);
  EXPECT_EQ(averagePixels(10, 21), 15);
  EXPECT_EQ(averagePixels(21, 10), 15);
}

TEST(AveragePixels, RowKernelsMatchItForEveryPair) {
  Samples upper, lower;
  for (int a = 0; a < 256; ++a)
    for (int b = 0; b < 256; ++b) {
      // The pair (a, b) lands at index 256 * a + b in both rows.
      upper.push_back(static_cast<uint8_t>(a));
      lower.push_back(static_cast<uint8_t>(b));
    }
  // The row kernels write the mean over their first argument, so each gets its own copy and
  // `upper` stays intact for the expected values.
  Samples fast = upper, reference = upper;
  averageRowsFast(fast.data(), lower.data(), static_cast<int>(fast.size()));
  averageRowsReference(reference.data(), lower.data(), static_cast<int>(reference.size()));
  // Adding 0 in the message promotes the bytes to int, so they print as numbers and not as
  // characters.
  for (size_t i = 0; i < upper.size(); ++i)
    ASSERT_EQ(fast[i], averagePixels(upper[i], lower[i])) << upper[i] + 0 << "," << lower[i] + 0;
  EXPECT_EQ(fast, reference);

  // The vector kernels' own averages, through rows in pairs: every (a, b)
  // as the two rows of a plane halved in height.
  const Samples plane = [&] {
    Samples both = upper;
    both.insert(both.end(), lower.begin(), lower.end());
    return both;
  }();
  atEverySimdLevel([&] {
    // At 65536 the width is unchanged, so each pair's own mean reaches the output. The other two
    // widths are shrinks by no whole factor, which mix averaging along the row with averaging
    // between rows.
    for (const int dstWidth : {65536, 21845, 40000}) {
      Samples halved(dstWidth);
      // Going from 2 rows to 1 at 0.5 gives a height threshold of 0, which makes the single output
      // row the mean of both source rows.
      bresenhamScalePlane(halved.data(), plane.data(), 65536, 2, dstWidth, 1, 0.5f);
      ASSERT_EQ(halved, oraclePlane(plane, 65536, 2, dstWidth, 1, 0.5f)) << dstWidth;
    }
  });
}

}  // namespace
