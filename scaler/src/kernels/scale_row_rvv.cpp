// The Shuffles route at the RISC-V Vector level. This file alone is built
// with the vector extension: it includes no header whose inline functions
// other files share, so that no code built for V reaches the rest.
#include <riscv_vector.h>

#include "row_kernels.h"

namespace rvv {
#define VECTOR_FN inline
#include "vector_rvv.inc"
#include "shuffle_groups.inc"
#undef VECTOR_FN
}  // namespace rvv

const RouteKernels kShufflesRvv = {rvv::scaleRowShuffles, rvv::scaleRowPairShuffles};

// Halving keeps the even bytes: a load of every second one, as many a turn
// as the vector length takes.
const RouteKernels kHalvingRvv = {nullptr, nullptr, [](uint8_t* dst, const uint8_t* src, int count) {
  for (int i = 0; i < count;) {
    const std::size_t vl = vsetvl_e8m8(static_cast<std::size_t>(count - i));
    vse8_v_u8m8(dst + i, vlse8_v_u8m8(src + 2 * i, 2, vl), vl);
    i += static_cast<int>(vl);
  }
  return count;
}};
