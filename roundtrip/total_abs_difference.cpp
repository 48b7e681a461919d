#include "total_abs_difference.h"

int64_t totalAbsDifference(const uint8_t* __restrict reference,
                           const uint8_t* __restrict candidate, int64_t count) {
  int64_t total = 0;
  // Blocks small enough that a 32-bit partial sum cannot overflow, which
  // lets the compiler vectorise the inner loop.
  constexpr int64_t kBlock = 1 << 20;
  for (int64_t start = 0; start < count; start += kBlock) {
    const int64_t end = count - start < kBlock ? count : start + kBlock;
    uint32_t partial = 0;
    for (int64_t i = start; i < end; ++i) {
      const int difference = reference[i] - candidate[i];
      partial += static_cast<uint32_t>(difference < 0 ? -difference : difference);
    }
    total += partial;
  }
  return total;
}
