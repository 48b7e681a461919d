// The plane scaler's table of edge cases, run through the public function,
// the walk with reference kernels and the closed-form oracle.
#include <gtest/gtest.h>

#include "bresenham_scaler.h"
#include "plane_walk.h"
#include "simd_levels.h"
#include "sample_text.h"
#include "scaler_oracle.h"

namespace {

// Holds the plane scaler to hand-written results. Each table row gives a source plane as text, a
// destination size and the expected plane. The parameterised test parses both texts, then compares
// three results with the same expected samples: the public function at the SIMD levels, the plane
// walk with reference kernels, and the oracle. A wrong table entry therefore fails against all
// three, while a fault in one path fails alone.
struct PlaneCase {
  const char* source;
  int dstWidth;
  int dstHeight;
  const char* expected;
};

std::ostream& operator<<(std::ostream& out, const PlaneCase& c) {
  return out << "[" << c.source << "] -> " << c.dstWidth << "x" << c.dstHeight;
}

// At the 0.5 used here, 3 x 3 to 2 x 2 puts output 1 at 3/2, index 1 remainder 1. That reaches the
// threshold of 1, so samples 1 and 2 are averaged: row 0 gives (30 + 60) / 2 = 45. Down the rows,
// (90 + 180) / 2 = 135.
const PlaneCase kPlaneCases[] = {
    {"10 20 30 40 / 50 60 70 80", 2, 2, "10 30 / 50 70"},
    {"10 20 30 40 / 50 60 70 80", 3, 2, "10 25 35 / 50 65 75"},
    {"10 20 30 40 / 50 60 70 80", 8, 2,
     "10 15 20 25 30 35 40 40 / 50 55 60 65 70 75 80 80"},
    {"0 30 60 / 90 120 150 / 180 210 240", 3, 3, "0 30 60 / 90 120 150 / 180 210 240"},
    {"7", 1, 1, "7"},
    {"0 30 60 / 90 120 150 / 180 210 240", 2, 2, "0 45 / 135 180"},
    {"0 100", 2, 5, "0 100 / 0 100 / 0 100 / 0 100 / 0 100"},
    {"0 100", 3, 1, "0 50 100"},
    {"0 / 100", 1, 3, "0 / 50 / 100"},
    {"0 / 100", 1, 4, "0 / 50 / 100 / 100"},
    {"0 / 90", 1, 9, "0 / 0 / 45 / 45 / 45 / 90 / 90 / 90 / 90"},
    {"0 / 30 / 60", 1, 5, "0 / 15 / 30 / 45 / 60"},
    {"10 / 20 / 30", 1, 1, "15"},
    {"0 / 10 / 20 / 30 / 40 / 50 / 60 / 70", 1, 4, "0 / 20 / 40 / 60"},
    {"0 / 10 / 20 / 30 / 40 / 50 / 60 / 70", 1, 3, "0 / 25 / 55"},
    {"0 / 10 / 20 / 30 / 40 / 50 / 60 / 70", 1, 5, "0 / 15 / 30 / 45 / 65"},
    {"0 / 10 / 20 / 30 / 40", 1, 3, "0 / 15 / 35"},
    {"0 40 / 80 120", 4, 4,
     "0 20 40 40 / 40 60 80 80 / 80 100 120 120 / 80 100 120 120"},
};

class PlaneTable : public ::testing::TestWithParam<PlaneCase> {};

TEST_P(PlaneTable, PublicReferenceAndOracleAgreeWithTable) {
  const PlaneCase& c = GetParam();
  const TextPlane source = parsePlane(c.source);
  const TextPlane expected = parsePlane(c.expected);
  // The parsed shape must match the sizes given in the row, since the buffers below are sized from
  // those numbers and compared whole.
  ASSERT_EQ(expected.width, c.dstWidth);
  ASSERT_EQ(expected.height, c.dstHeight);
  const size_t size = static_cast<size_t>(c.dstWidth) * c.dstHeight;

  atEverySimdLevel([&] {
    // A fresh buffer for each pass, so one level's output cannot hide another's missing writes.
    Samples viaPublic(size);
    bresenhamScalePlane(viaPublic.data(), source.samples.data(), source.width,
                        source.height, c.dstWidth, c.dstHeight, 0.5f);
    EXPECT_EQ(viaPublic, expected.samples);
  });

  Samples viaReference(size);
  walkPlane(viaReference.data(), source.samples.data(), source.width, source.height,
            c.dstWidth, c.dstHeight, 0.5f,
            kReferenceKernels);
  EXPECT_EQ(viaReference, expected.samples);

  EXPECT_EQ(oraclePlane(source.samples, source.width, source.height, c.dstWidth,
                        c.dstHeight, 0.5f),
            expected.samples);
}

INSTANTIATE_TEST_SUITE_P(EdgeCases, PlaneTable, ::testing::ValuesIn(kPlaneCases));

}  // namespace
