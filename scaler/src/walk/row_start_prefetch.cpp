#include "row_start_prefetch.h"

#include "streaming_copy.h"

bool prefetchesRowStarts(std::size_t srcBytes, std::ptrdiff_t wholeStep) {
  return wholeStep >= 2 && srcBytes > streamingThreshold();
}
