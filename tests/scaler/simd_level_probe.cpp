// Prints the SIMD level that the scaler chose for this process, after one
// scaling call, so that tests can check what BRESENHAM_SCALER_SIMD does.
#include <cstdio>

#include "bresenham_scaler.h"
#include "simd_level.h"

int main() {
  uint8_t src[4] = {1, 2, 3, 4}, dst[3];
  bresenhamScaleRow(dst, src, 4, 3, 0.5f);
  std::printf("%s\n", simdLevelName(activeSimdLevel()));
  return 0;
}
