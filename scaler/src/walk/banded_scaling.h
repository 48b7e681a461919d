// Running a plan: its rows split into bands of destination rows, each with
// its line buffers, all obtained before any band runs, so that a run that
// starts always finishes, and a frame of several planes is all made ready
// before any is written.
#pragma once

#include <vector>

#include "kernel_table.h"
#include "plane_walk.h"
#include "simd_level.h"

// The kernels of a sample type and pixel size at the active level. A
// PlaneWalk is built in place with them, never copied: its row plan is
// large, and parts of it are left unset by the routes that do not read
// them.
template <typename Sample>
PlaneKernelsOf<Sample> activeKernelsFor(int channels) {
  return planeKernelsFor<Sample>(channels);
}

// Destination rows firstRow <= y < endRow of a planned walk over checked
// buffers, on up to `threads` threads (0: one per hardware thread), fewer
// when the rows are too few to be worth a thread. BRESENHAM_SCALER_OK, or
// BRESENHAM_SCALER_ERROR_OUT_OF_MEMORY with nothing written.
template <typename Sample>
int runPlaneWalk(const PlaneWalk<Sample>& walk, const PlaneBuffers<Sample>& buffers,
                 int firstRow, int endRow, int threads);

// One checked scaling of a frame's plane: its rows firstRow..endRow on up to
// `threads` threads.
template <typename Sample>
struct ScalingJob {
  PlaneScaling<Sample> scaling;
  int firstRow, endRow;
  int threads;
};

// Plans the jobs and gets all their bands' lines, then runs them one after
// another: BRESENHAM_SCALER_OK, or BRESENHAM_SCALER_ERROR_OUT_OF_MEMORY with
// nothing written.
template <typename Sample>
int runScalings(const ScalingJob<Sample>* jobs, int count);
