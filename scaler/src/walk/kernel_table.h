// The fast row kernels of a shape, by the sample type and the pixel size:
// each takes the route that the route table chose for its row plan. Every
// entry gives the bytes of the reference kernels.
#pragma once

#include "plane_walk.h"

template <typename Sample>
PlaneKernelsOf<Sample> planeKernelsFor(int channels);
