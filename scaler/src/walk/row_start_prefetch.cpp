/*
 * Compares strictly: at a 32 MiB threshold, straight rows prefetch only above 8 MiB.
 */
#include "row_start_prefetch.h"

#include "streaming_copy.h"

bool prefetchesRowStarts(std::size_t srcBytes, std::ptrdiff_t wholeStep, bool straightRows) {
  const std::size_t threshold = streamingThreshold();
  return wholeStep >= 2 && srcBytes > (straightRows ? threshold / 4 : threshold);
}
