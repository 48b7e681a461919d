/*
 * Computes the size in integers, so every division drops its remainder.
 */
#include "scaled_size.h"

#include <algorithm>

namespace {
constexpr int kSmallestWidth = 4;
constexpr int kSmallestHeight = 1;
}  // namespace

ScaledSize scaledSizeFor(int fullWidth, int fullHeight, int percent) {
  const int unroundedWidth = fullWidth * percent / 100;
  // 10 gives 4 * (11 / 4) = 8, while 11 gives 12.
  const int width = 4 * ((unroundedWidth + 1) / 4);
  const int height = fullHeight * percent / 100;
  return {std::max(width, kSmallestWidth), std::max(height, kSmallestHeight)};
}
