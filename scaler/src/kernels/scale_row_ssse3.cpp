// The Shuffles route of the fast row kernel, for x86 CPUs with SSSE3.
#include "row_kernels.h"

#if defined(__x86_64__) || defined(__i386__)

#include <immintrin.h>

#include <algorithm>
#include <cstring>

namespace {
#define KERNEL __attribute__((target("ssse3")))
#include "shuffle_groups.inc"
#undef KERNEL
}  // namespace

RowCursor scaleRowShuffles(uint8_t* dst, const uint8_t* src, const RowPlan& plan, int* done) {
  return shuffleRows<false>(dst, nullptr, src, nullptr, plan, done);
}

RowCursor scaleRowPairShuffles(uint8_t* scan, uint8_t* ahead, const uint8_t* src,
                               const uint8_t* srcBelow, const RowPlan& plan, int* done) {
  return shuffleRows<true>(scan, ahead, src, srcBelow, plan, done);
}

#else

RowCursor scaleRowShuffles(uint8_t*, const uint8_t*, const RowPlan&, int* done) {
  *done = 0;
  return {0, 0};
}
RowCursor scaleRowPairShuffles(uint8_t*, uint8_t*, const uint8_t*, const uint8_t*,
                               const RowPlan&, int* done) {
  *done = 0;
  return {0, 0};
}

#endif
