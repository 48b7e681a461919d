// Sum of absolute sample differences between two buffers.
#pragma once

#include <cstdint>

// Over the first `count` bytes of each buffer; 0 when count is 0 or less.
// 64-bit, so no image is large enough to overflow it.
int64_t totalAbsDifference(const uint8_t* reference, const uint8_t* candidate,
                           int64_t count);
