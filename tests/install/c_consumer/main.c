/* A C99 program of someone else's that uses the installed scaler through
 * its C interface: a bottom-up buffer of BGRA pixels, directly and by a
 * plan, an NV12 frame, a 16-bit plane on two threads and a refused call. */
#include <bresenham_scaler.h>

#include <stdio.h>
#include <string.h>

static int fail(const char* what, int code) {
  printf("%s: %s\n", what, bresenhamScalerErrorText(code));
  return 1;
}

int main(void) {
  /* 2 x 2 BGRA pixels stored bottom-up: row 0 is the last in memory. */
  const uint8_t bgra[2][8] = {{80, 80, 80, 255, 120, 120, 120, 255},
                              {0, 0, 0, 255, 40, 40, 40, 255}};
  uint8_t big[3][12];
  int code = bresenhamScalePixels(&big[2][0], -12, &bgra[1][0], -8, 2, 2, 3, 3, 4, 0.5f);
  if (code != BRESENHAM_SCALER_OK) return fail("BGRA", code);
  for (int y = 2; y >= 0; --y)
    printf("%d %d %d\n", big[y][0], big[y][4], big[y][8]);

  /* A plan of the same shape, made once, gives the same bytes. */
  BresenhamScalerPlan* plan = NULL;
  uint8_t again[3][12];
  code = bresenhamScalerPlanCreate(&plan, 2, 2, 3, 3, 4, 1, 0.5f);
  if (code != BRESENHAM_SCALER_OK) return fail("plan", code);
  code = bresenhamScalerPlanRun(plan, &again[2][0], -12, &bgra[1][0], -8, 0, 3);
  bresenhamScalerPlanDestroy(plan);
  if (code != BRESENHAM_SCALER_OK) return fail("plan run", code);
  printf("%s\n", memcmp(again, big, sizeof big) == 0 ? "plan: the same" : "plan: different");

  /* An NV12 frame of 4 x 2 to 2 x 1: luma 4 x 2, UV pairs 2 x 1. */
  const uint8_t y4[8] = {10, 20, 30, 40, 50, 60, 70, 80};
  const uint8_t uv4[4] = {100, 200, 110, 210};
  uint8_t y2[2], uv2[2];
  code = bresenhamScaleNV12(y2, 2, uv2, 2, y4, 4, uv4, 4, 4, 2, 2, 1, 0.5f);
  if (code != BRESENHAM_SCALER_OK) return fail("NV12", code);
  printf("%d %d / %d %d\n", y2[0], y2[1], uv2[0], uv2[1]);

  const uint16_t deep[2] = {65535, 65535};
  uint16_t wide[3];
  code = bresenhamScalePixels16Threaded(wide, 3, deep, 2, 2, 1, 3, 1, 1, 0.5f, 2);
  if (code != BRESENHAM_SCALER_OK) return fail("16-bit", code);
  printf("%u %u %u\n", (unsigned)wide[0], (unsigned)wide[1], (unsigned)wide[2]);

  code = bresenhamScalePixels(big[0], 12, bgra[0], 8, 2, 2, 3, 3, 5, 0.5f);
  printf("%d %s\n", code, bresenhamScalerErrorText(code));
  printf("%s\n", strlen(bresenhamScalerVersion()) > 0 ? "versioned" : "no version");
  return 0;
}
