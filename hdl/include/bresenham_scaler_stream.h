/* What software writes to the streaming core's threshold ports so that its
 * frames equal bresenhamScalePixels with the same mid-point factor: the
 * library's own threshold, saturated to the 16-bit port. Compiles as C99
 * and as C++. */
#ifndef BRESENHAM_SCALER_STREAM_H
#define BRESENHAM_SCALER_STREAM_H

#include <stdint.h>

/* length is dst_width or dst_height (1 to 65,535). A factor below 0.5, or
 * NaN, counts as 0.5, as in the library (the core also raises any
 * threshold below length / 2 to length / 2, so 0 works as well). Any
 * threshold of length or more never averages, so saturating at 65,535
 * changes nothing. */
static inline uint16_t bresenhamStreamThreshold(int length, float midFactor) {
  const double factor = midFactor >= 0.5f ? (double)midFactor : 0.5;
  const double product = (double)length * factor;
  return product >= 65535.0 ? (uint16_t)65535 : (uint16_t)product;
}

#endif /* BRESENHAM_SCALER_STREAM_H */
