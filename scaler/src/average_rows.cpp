#include "bresenham_scaler.h"
#include "row_kernels.h"

void averageRowsReference(uint8_t* accumulated, const uint8_t* below,
                          int width) {
  for (int x = 0; x < width; ++x)
    accumulated[x] = static_cast<uint8_t>(averagePixels(accumulated[x], below[x]));
}

void averageRowsFast(uint8_t* __restrict accumulated,
                     const uint8_t* __restrict below, int width) {
  // floor((a + b) / 2) without widening, so it vectorises to byte lanes.
  for (int x = 0; x < width; ++x) {
    const uint8_t a = accumulated[x];
    const uint8_t b = below[x];
    accumulated[x] = static_cast<uint8_t>((a & b) + ((a ^ b) >> 1));
  }
}
