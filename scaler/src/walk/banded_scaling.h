// One checked scaling made ready to run: planned, split into bands of
// destination rows and given each band's line buffers. Building it is the
// only step that can fail (std::bad_alloc), so a scaling that starts always
// finishes, and a frame of several planes is all built before any is run.
#pragma once

#include <vector>

#include "plane_walk.h"

// Destination rows firstRow <= y < endRow of a checked scaling, on up to
// `threads` threads (0: one per hardware thread), fewer when the rows are
// too few to be worth a thread.
template <typename Sample>
struct ScalingJob {
  PlaneScaling<Sample> scaling;
  int firstRow, endRow;
  int threads;
};

template <typename Sample>
class BandedScaling {
 public:
  explicit BandedScaling(const ScalingJob<Sample>& job);
  // The bands run on the calling thread and on workers of the pool (all on
  // the calling thread if no worker can be started).
  void run();

 private:
  struct Band {
    int firstRow, endRow;
    BandLines<Sample> lines;
  };
  PlaneWalk<Sample> walk_;
  std::vector<Band> bands_;
};

// Runs the jobs one after another once all are built: BRESENHAM_SCALER_OK,
// or BRESENHAM_SCALER_ERROR_OUT_OF_MEMORY with nothing written.
template <typename Sample>
int runScalings(const ScalingJob<Sample>* jobs, int count);
