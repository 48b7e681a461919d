// How many source rows a scaler must read, the measure that bounds a shrink
// whose source no cache holds. A point sampler reads one source row per
// destination row; the Bresenham rule also reads the row below each row it
// averages, so some shrinks read up to 1.5 rows per destination row.
#pragma once

#include <algorithm>

// Distinct source rows the Bresenham rule reads at a midFactor of 0.5,
// worked out from its closed form: destination row i lies on source row
// floor(i x srcHeight / dstHeight) and averages it with the next once the
// remainder reaches dstHeight / 2.
long long bresenhamRowsRead(int srcHeight, int dstHeight);

inline long long pointSamplerRowsRead(int srcHeight, int dstHeight) {
  return std::min(srcHeight, dstHeight);
}
