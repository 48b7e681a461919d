// What the C interface tells about the library itself.
#include "bresenham_scaler.h"
#include "simd_level.h"

extern "C" {

// Asks for the active level on every call, the same question the row averaging asks when it picks
// its kernels.
const char* bresenhamScalerSimdLevel(void) { return simdLevelName(activeSimdLevel()); }

const char* bresenhamScalerVersion(void) { return BRESENHAM_SCALER_VERSION; }

// Each text is a string literal: it lives as long as the program, and the caller must not free it.
const char* bresenhamScalerErrorText(int code) {
  switch (code) {
    case BRESENHAM_SCALER_OK: return "success";
    case BRESENHAM_SCALER_ERROR_NULL_POINTER: return "null pointer";
    case BRESENHAM_SCALER_ERROR_SIZE: return "width or height below 1";
    case BRESENHAM_SCALER_ERROR_CHANNELS: return "channels outside 1 to 4";
    case BRESENHAM_SCALER_ERROR_STRIDE: return "stride smaller than a row";
    case BRESENHAM_SCALER_ERROR_BAND: return "rows outside the destination";
    case BRESENHAM_SCALER_ERROR_TOO_LARGE: return "image too large for the address space";
    case BRESENHAM_SCALER_ERROR_OUT_OF_MEMORY: return "out of memory";
    case BRESENHAM_SCALER_ERROR_THREADS: return "negative thread count";
  }
  // Reached by any int without a case above, so the result is never null.
  return "unknown error code";
}

}  // extern "C"
