// The route table: the one place that chooses how a row is made. Its rows,
// in order of preference, each name a level (or every level), the pixels
// it serves, a condition on the widths and the route with its vector
// groups; a plan takes the first row that holds for its level. Only the
// levels this build has (levels.h) have rows.
#pragma once

#include "row_kernels.h"

// What a row is made of: single 8-bit samples, or pixels (several samples,
// or samples of 16 bits).
enum class PixelClass { Samples8, Pixels };

// Everything the conditions of the table read.
struct RowGeometry {
  int srcWidth;
  int dstWidth;
  const BresenhamSteps& steps;
  int pixelBytes;
  int sampleBytes;
  int shuffleGroup;   // the Shuffles route's group that fits (0 for none)
  int shuffleWindow;  // and its window
};

struct RouteRow {
  SimdLevel level;  // kEveryLevel for rows that hold at any level
  PixelClass pixels;
  bool (*holds)(const RowGeometry& geometry);
  const char* condition;  // the condition in words, for the docs
  RowRoute route;
  const RouteKernels* kernels;  // the route's own kernels at this level, if any
};

inline constexpr SimdLevel kEveryLevel = static_cast<SimdLevel>(-1);

// The table, in order of preference, and its length.
const RouteRow* routeTable(int* rows);

// The first row that holds for `level` (the table ends in one for every
// level and class), after `after` (from the start when null): a plan whose
// column maps cannot be made takes the next one.
const RouteRow& chooseRoute(SimdLevel level, const RowGeometry& geometry,
                            const RouteRow* after = nullptr);

const char* rowRouteName(RowRoute route);
