/*
 * Checks `totalAbsDifference` against sums worked out by hand, then against a plain loop over
 * large random buffers. The `total` helper compares whole buffers, while the test of the count
 * calls the function directly, because there the count differs from the buffer size.
 */
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "total_abs_difference.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The count comes from `reference`, so `candidate` must be at least as long.
int64_t total(const Bytes& reference, const Bytes& candidate) {
  return totalAbsDifference(reference.data(), candidate.data(),
                            static_cast<int64_t>(reference.size()));
}

TEST(TotalAbsDifference, SinglePairs) {
  EXPECT_EQ(total({127}, {128}), 1);
  EXPECT_EQ(total({0}, {255}), 255);
  EXPECT_EQ(total({100}, {200}), 100);
  // The same pair the other way round: an unsigned byte subtraction that wrapped would give 156
  // for one of them.
  EXPECT_EQ(total({200}, {100}), 100);
  EXPECT_EQ(total({1, 2, 3, 250}, {1, 2, 3, 250}), 0);
}

TEST(TotalAbsDifference, CountsOnlyTheFirstCountBytes) {
  const Bytes reference = {10, 20, 30, 40};
  const Bytes candidate = {10, 20, 35, 0};
  EXPECT_EQ(totalAbsDifference(reference.data(), candidate.data(), 3), 5);
  // The fourth pair adds |40 - 0| = 40 to the 5 before it.
  EXPECT_EQ(totalAbsDifference(reference.data(), candidate.data(), 4), 45);
  // Nothing is read for a count of 0 or less.
  EXPECT_EQ(totalAbsDifference(nullptr, nullptr, 0), 0);
  EXPECT_EQ(totalAbsDifference(nullptr, nullptr, -5), 0);
}

// Large enough to cross the internal blocks, and beyond what a 32-bit total
// could hold when every byte differs by 255.
TEST(TotalAbsDifference, MatchesAPlainSumOverLargeBuffers) {
  std::mt19937 rng(5);
  std::uniform_int_distribution<int> sample(0, 255);
  // 3,000,017 is not a multiple of 16, so a version working in wide steps has a tail left to
  // handle.
  Bytes reference(3'000'017), candidate(reference.size());
  int64_t expected = 0;
  for (size_t i = 0; i < reference.size(); ++i) {
    reference[i] = static_cast<uint8_t>(sample(rng));
    candidate[i] = static_cast<uint8_t>(sample(rng));
    expected += std::abs(reference[i] - candidate[i]);
  }
  EXPECT_EQ(total(reference, candidate), expected);

  const Bytes black(9'000'000, 0), white(9'000'000, 255);
  // 2,295,000,000, above the signed 32-bit maximum of 2,147,483,647; the `LL` keeps the expected
  // product itself from overflowing.
  EXPECT_EQ(total(black, white), 255LL * 9'000'000);
}

}  // namespace
