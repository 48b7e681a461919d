/* A C program that scales on the library's worker threads, for a run under
 * valgrind --leak-check=full --error-exitcode=1 as projects' CI runs theirs:
 * the workers must be gone by the time it exits. Images large enough for
 * several bands; the threaded result equals the single-threaded one. */
#include <bresenham_scaler.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

enum { kSrcWidth = 1000, kSrcHeight = 600, kDstWidth = 3000, kDstHeight = 1800 };

int main(void) {
  uint8_t* src = malloc((size_t)kSrcWidth * kSrcHeight);
  uint8_t* one = malloc((size_t)kDstWidth * kDstHeight);
  uint8_t* many = malloc((size_t)kDstWidth * kDstHeight);
  if (!src || !one || !many) return 2;
  for (size_t i = 0; i < (size_t)kSrcWidth * kSrcHeight; ++i) src[i] = (uint8_t)(i * 7 + i / 13);
  int code = bresenhamScalePixels(one, kDstWidth, src, kSrcWidth, kSrcWidth, kSrcHeight, kDstWidth,
                                  kDstHeight, 1, 0.5f);
  for (int round = 0; code == BRESENHAM_SCALER_OK && round < 2; ++round)
    code = bresenhamScalePixelsThreaded(many, kDstWidth, src, kSrcWidth, kSrcWidth, kSrcHeight,
                                        kDstWidth, kDstHeight, 1, 0.5f, 4);
  if (code != BRESENHAM_SCALER_OK) {
    printf("scaling failed: %s\n", bresenhamScalerErrorText(code));
    return 1;
  }
  const int same = memcmp(one, many, (size_t)kDstWidth * kDstHeight) == 0;
  free(src);
  free(one);
  free(many);
  printf("%s\n", same ? "threaded equals single-threaded" : "threaded differs");
  return same ? 0 : 1;
}
