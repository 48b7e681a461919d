// The Shuffles route at the SSSE3 level.
#include <immintrin.h>

#include <cstring>

#include "row_kernels.h"

namespace ssse3 {
#define VECTOR_FN __attribute__((target("ssse3"))) inline
#include "vector_x86_128.inc"
#include "shuffle_groups.inc"
#undef VECTOR_FN
}  // namespace ssse3

const GroupKernels kShufflesSsse3 = {ssse3::scaleRowShuffles, ssse3::scaleRowPairShuffles};
