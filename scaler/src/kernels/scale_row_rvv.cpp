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

const GroupKernels kShufflesRvv = {rvv::scaleRowShuffles, rvv::scaleRowPairShuffles};
