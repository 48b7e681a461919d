// The row kernels for a shape: chosen by the SIMD level, the sample type
// and the pixel size. Every entry gives the bytes of the reference kernels.
#pragma once

#include "plane_walk.h"
#include "simd_level.h"

template <typename Sample>
PlaneKernelsOf<Sample> planeKernelsFor(SimdLevel level, int channels);
