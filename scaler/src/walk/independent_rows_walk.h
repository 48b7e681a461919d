// The walk down a plane shrunk by two or more in height: every destination
// row of the body is one source row or the mean of two that no other
// destination row needs, so nothing is kept between rows and each pair of
// destination rows is made straight from its source rows in one pass of
// the plan's two-row kernel. The rows after the last pair take the walk of
// destination_rows_walk.cpp.
#pragma once

#include "plane_walk.h"

template <typename Sample>
void walkIndependentRows(const PlaneWalk<Sample>& walk, const PlaneBuffers<Sample>& buffers,
                         BandLines<Sample>& lines, int firstRow, int endRow);
