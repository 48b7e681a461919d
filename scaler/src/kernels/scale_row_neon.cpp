// The Shuffles route at the NEON level (aarch64, where NEON is always
// present).
#include <arm_neon.h>

#include <cstring>

#include "row_kernels.h"

namespace neon {
#define VECTOR_FN inline
#include "vector_neon.inc"
#include "shuffle_groups.inc"
#undef VECTOR_FN
}  // namespace neon

const GroupKernels kShufflesNeon = {neon::scaleRowShuffles, neon::scaleRowPairShuffles};
