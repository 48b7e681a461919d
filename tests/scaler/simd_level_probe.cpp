// Checks what BRESENHAM_SCALER_SIMD does in a process of its own: after one
// scaling call, the level in use must be the one asked for (argv[1]) when
// this CPU has it, the CPU's best when the ask is above what it has, and
// portable for a name of another family or none. Prints the level in use.
#include <cstdio>
#include <cstring>
#include <vector>

#include "bresenham_scaler.h"
#include "simd_level.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: simd_level_probe LEVEL-ASKED\n");
    return 2;
  }
  uint8_t src[4] = {1, 2, 3, 4}, dst[3];
  bresenhamScaleRow(dst, src, 4, 3, 0.5f);
  const char* active = simdLevelName(activeSimdLevel());
  std::printf("%s\n", active);

  const std::vector<SimdLevel> supported = supportedSimdLevels();
  const char* expected = simdLevelName(SimdLevel::Portable);
  bool known = false;
#if defined(__aarch64__)
  const char* const family[] = {"portable", "neon"};
#elif defined(__riscv)
  const char* const family[] = {"portable", "rvv"};
#else
  const char* const family[] = {"portable", "ssse3", "avx2", "avx512"};
#endif
  for (const char* name : family) known = known || std::strcmp(name, argv[1]) == 0;
  if (known) {
    // The levels of one CPU are nested: an ask it lacks is above its best.
    expected = simdLevelName(supported.back());
    for (SimdLevel level : supported)
      if (std::strcmp(simdLevelName(level), argv[1]) == 0) expected = argv[1];
  }
  if (std::strcmp(active, expected) != 0) {
    std::fprintf(stderr, "asked for %s, expected %s, got %s\n", argv[1], expected, active);
    return 1;
  }
  return 0;
}
