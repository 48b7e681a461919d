// The walk down a plane whose rows are not streamed: destination rows are
// the line buffers. A plain row is scaled straight into its destination row,
// and the rows that repeat it copy it from there; an averaged row is made in
// one pass that scales the row below straight into the next destination row
// (when that row is the row below, plain) and writes the mean of the two
// while both are in the first-level cache. The band's own line buffers
// take only the scaled rows that no destination row of the band holds.
#pragma once

#include "plane_walk.h"

template <typename Sample>
void walkDestinationRows(const PlaneWalk<Sample>& walk, const PlaneBuffers<Sample>& buffers,
                         BandLines<Sample>& lines, int firstRow, int endRow);
