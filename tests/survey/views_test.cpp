/*
 * Checks which scales are chosen for viewing out of those surveyed. One full survey is compared
 * with an exact list; narrower and sparser ones are checked only for the rules that the choice
 * must keep.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>

#include "contact_sheet.h"
#include "views.h"

namespace {

std::vector<int> scalesFrom(int first, int last) {
  // Both ends count, so 140 to 160 gives 21 scales.
  std::vector<int> scales(static_cast<size_t>(last - first + 1));
  std::iota(scales.begin(), scales.end(), first);
  return scales;
}

// About ten surveyed scales, ascending, each once, among them the contact
// sheet's, whatever was surveyed.
TEST(Views, DefaultScalesAreSurveyedAndHoldTheContactSheets) {
  EXPECT_EQ(defaultViewScales(scalesFrom(1, 499)),
            (std::vector<int>{2, 5, 10, 20, 33, 50, 75, 150, 250, 400}));
  const std::vector<std::vector<int>> surveys = {
      scalesFrom(1, 499), scalesFrom(10, 90), {50}, {3, 100, 101, 499}, scalesFrom(140, 160)};
  for (const std::vector<int>& surveyed : surveys) {
    const std::vector<int> views = defaultViewScales(surveyed);
    EXPECT_TRUE(std::is_sorted(views.begin(), views.end()));
    // Finds equal neighbours only, which rules out all repeats because the list is sorted.
    EXPECT_EQ(std::adjacent_find(views.begin(), views.end()), views.end());
    // The binary search relies on each survey above being listed in ascending order.
    for (const int scale : views)
      EXPECT_TRUE(std::binary_search(surveyed.begin(), surveyed.end(), scale)) << scale;
    for (const int scale : contactSheetScales(surveyed))
      EXPECT_TRUE(std::binary_search(views.begin(), views.end(), scale)) << scale;
  }
}

}  // namespace
