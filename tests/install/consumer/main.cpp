// Scales a 2 x 2 plane to 4 x 4 and prints it.
#include <bresenham_scaler.h>

#include <cstdio>

int main() {
  const uint8_t src[] = {0, 40, 80, 120};
  uint8_t dst[16];
  bresenhamScalePlane(dst, src, 2, 2, 4, 4, 0.5f);
  for (int i = 0; i < 16; ++i) std::printf("%d%c", dst[i], i % 4 == 3 ? '\n' : ' ');
  return 0;
}
