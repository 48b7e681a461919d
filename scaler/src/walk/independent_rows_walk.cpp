/*
 * Makes a band's destination rows two at a time: the cursor steps once per row to pick its source
 * row, plus the row below where a mean is due, and one kernel call scales both. An odd last body
 * row and the tail past bodyLength go on to walkDestinationRows. The kernel pointer is called
 * without a test, so walk.scaleTwoRows must be set, as walkBand checks.
 */
#include "independent_rows_walk.h"

#include "destination_rows_walk.h"

template <typename Sample>
void walkIndependentRows(const PlaneWalk<Sample>& walk, const PlaneBuffers<Sample>& buffers,
                         BandLines<Sample>& lines, int firstRow, int endRow) {
  const BresenhamSteps& rows = walk.rows;
  const int dstHeight = walk.shape.dstHeight;
  // The band starts where the cursor down the plane stands before its first row.
  BresenhamCursor cursor(rows, walk.shape.srcHeight, dstHeight, firstRow);
  const int bodyEnd = endRow < rows.bodyLength ? endRow : rows.bodyLength;
  auto sourceRow = [&](std::ptrdiff_t row) { return buffers.src + row * buffers.srcStride; };
  int y = firstRow;
  // With firstRow 0 and bodyEnd 7, the pairs are 0-1, 2-3 and 4-5, and y = 6 is left over.
  for (; y + 2 <= bodyEnd; y += 2) {
    Sample* const out[2] = {buffers.dst + static_cast<std::ptrdiff_t>(y) * buffers.dstStride,
                            buffers.dst + static_cast<std::ptrdiff_t>(y + 1) * buffers.dstStride};
    const Sample* first[2];
    const Sample* second[2];
    for (int k = 0; k < 2; ++k) {
      // A mean's row below lies in the plane while the body lasts.
      first[k] = sourceRow(cursor.position);
      // Null tells the kernel that this row is plain.
      second[k] = cursor.averages() ? sourceRow(cursor.position + 1) : nullptr;
      cursor.step();
    }
    walk.scaleTwoRows(out, first, second, lines.scan(), walk.rowPlan);
  }
  if (y < endRow) walkDestinationRows(walk, buffers, lines, y, endRow);
}

template void walkIndependentRows(const PlaneWalk<uint8_t>&, const PlaneBuffers<uint8_t>&,
                                  BandLines<uint8_t>&, int, int);
template void walkIndependentRows(const PlaneWalk<uint16_t>&, const PlaneBuffers<uint16_t>&,
                                  BandLines<uint16_t>&, int, int);
