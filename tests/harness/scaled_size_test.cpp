#include <gtest/gtest.h>

#include <cstdlib>

#include "scaled_size.h"

namespace {

struct SizeCase {
  int fullWidth, fullHeight, percent, width, height;
};

const SizeCase kSizeCases[] = {
    // A 640 x 480 image across the sweep.
    {640, 480, 1, 4, 4},
    {640, 480, 2, 12, 9},
    {640, 480, 3, 20, 14},
    {640, 480, 33, 212, 158},
    {640, 480, 50, 320, 240},
    {640, 480, 99, 632, 475},
    {640, 480, 100, 640, 480},
    {640, 480, 101, 644, 484},
    {640, 480, 250, 1600, 1200},
    {640, 480, 499, 3192, 2395},
    // At 100 % only widths that are multiples of 4 come back unchanged.
    {641, 480, 100, 640, 480},
    {642, 480, 100, 640, 480},
    {643, 480, 100, 644, 480},
    // Unrounded widths of 1 or 2 round to 0, raised to 4; 3 rounds to 4;
    // a height of 0 is raised to 1.
    {299, 99, 1, 4, 1},
    {100, 100, 1, 4, 1},
    {300, 100, 1, 4, 1},
    {1, 1, 1, 4, 1},
    {1, 1, 499, 4, 4},
    {7, 5, 50, 4, 2},
};

TEST(ScaledSize, FollowsTheTable) {
  for (const SizeCase& c : kSizeCases) {
    const ScaledSize size = scaledSizeFor(c.fullWidth, c.fullHeight, c.percent);
    EXPECT_EQ(size.width, c.width) << c.fullWidth << "x" << c.fullHeight << " at " << c.percent;
    EXPECT_EQ(size.height, c.height) << c.fullWidth << "x" << c.fullHeight << " at " << c.percent;
  }
}

TEST(ScaledSize, WidthIsAlwaysAPositiveMultipleOfFour) {
  for (int width = 1; width <= 700; width += 3)
    for (int percent = 1; percent <= 499; ++percent) {
      const ScaledSize size = scaledSizeFor(width, 10, percent);
      ASSERT_GE(size.width, 4);
      ASSERT_EQ(size.width % 4, 0);
      const int unrounded = width * percent / 100;
      if (unrounded >= 3) {
        ASSERT_LE(std::abs(size.width - unrounded), 2) << width << " " << percent;
      }
    }
}

}  // namespace
