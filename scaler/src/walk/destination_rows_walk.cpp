#include "destination_rows_walk.h"

#include <cstring>

#include "row_start_prefetch.h"

namespace {

constexpr int kNoRow = -1;

// Where a scaled source row, not averaged, is held.
template <typename Sample>
struct HeldRow {
  int row = kNoRow;
  const Sample* at = nullptr;
};

template <typename Sample>
class DestinationRowsWalker {
 public:
  DestinationRowsWalker(const PlaneWalk<Sample>& walk, const PlaneBuffers<Sample>& buffers,
                        BandLines<Sample>& lines)
      : plan_(walk.rowPlan),
        kernels_(walk.kernels),
        rowBytes_(static_cast<std::size_t>(walk.rowPlan.dstWidth) * walk.rowPlan.channels *
                  sizeof(Sample)),
        dst_(buffers.dst),
        dstStride_(buffers.dstStride),
        src_(buffers.src),
        srcStride_(buffers.srcStride),
        lines_{lines.scan(), lines.ahead()} {}

  // Destination row y is source row `row`, plain.
  void plainRow(int y, int row) {
    Sample* out = destinationRow(y);
    const Sample* held = find(row);
    if (held == out) return;  // written ahead, as the row below of a mean
    if (held != nullptr) {
      std::memcpy(out, held, rowBytes_);
    } else {
      kernels_.scaleRow(out, sourceRow(row), plan_);
    }
    inDestination_ = {row, out};
  }

  // Destination row y is the mean of source rows `row` and `row + 1`;
  // `nextPlain` is the source row of destination row y + 1 if that row is
  // plain and in the band, else kNoRow.
  void meanRow(int y, int row, int nextPlain) {
    Sample* out = destinationRow(y);
    if (mean_.row == row) {
      std::memcpy(out, mean_.at, rowBytes_);
      mean_.at = out;
      return;
    }
    const Sample* upper = find(row);
    const Sample* lower = find(row + 1);
    if (upper != nullptr && lower != nullptr) {
      kernels_.averageRowsInto(out, upper, lower,
                               static_cast<std::ptrdiff_t>(plan_.dstWidth) * plan_.channels);
    } else if (lower == nullptr) {
      Sample* target = placeFor(y, row + 1, nextPlain, upper);
      if (upper != nullptr)
        kernels_.scaleBelowAndAverageInto(out, target, upper, sourceRow(row + 1), plan_);
      else
        kernels_.scaleRowPair(out, target, sourceRow(row), sourceRow(row + 1), plan_);
      hold(row + 1, target, y);
    } else {
      // The mean is symmetric: the upper row is the one scaled afresh.
      Sample* target = freeLine(lower);
      kernels_.scaleBelowAndAverageInto(out, target, lower, sourceRow(row), plan_);
      hold(row, target, y);
    }
    mean_ = {row, out};
  }

 private:
  Sample* destinationRow(int y) const { return dst_ + static_cast<std::ptrdiff_t>(y) * dstStride_; }
  const Sample* sourceRow(int row) const {
    return src_ + static_cast<std::ptrdiff_t>(row) * srcStride_;
  }

  const Sample* find(int row) const {
    if (inDestination_.row == row) return inDestination_.at;
    for (const HeldRow<Sample>& line : inLines_)
      if (line.row == row) return line.at;
    return nullptr;
  }

  // The next destination row when it is this row plain, else a line that
  // does not hold `keep`.
  Sample* placeFor(int y, int row, int nextPlain, const Sample* keep) {
    if (nextPlain == row) return destinationRow(y + 1);
    return freeLine(keep);
  }

  Sample* freeLine(const Sample* keep) { return lines_[0] == keep ? lines_[1] : lines_[0]; }

  void hold(int row, Sample* at, int y) {
    if (at == destinationRow(y + 1)) {
      inDestination_ = {row, at};
      return;
    }
    const int line = at == lines_[0] ? 0 : 1;
    inLines_[line] = {row, at};
  }

  const RowPlan& plan_;
  const PlaneKernelsOf<Sample> kernels_;
  const std::size_t rowBytes_;
  Sample* const dst_;
  const std::ptrdiff_t dstStride_;
  const Sample* const src_;
  const std::ptrdiff_t srcStride_;
  Sample* const lines_[2];
  HeldRow<Sample> inLines_[2];
  HeldRow<Sample> inDestination_;  // the last destination row written plain
  HeldRow<Sample> mean_;           // the last mean, in its destination row
};

}  // namespace

template <typename Sample>
void walkDestinationRows(const PlaneWalk<Sample>& walk, const PlaneBuffers<Sample>& buffers,
                         BandLines<Sample>& lines, int firstRow, int endRow) {
  const BresenhamSteps& rows = walk.rows;
  const int srcHeight = walk.shape.srcHeight, dstHeight = walk.shape.dstHeight;
  DestinationRowsWalker<Sample> walker(walk, buffers, lines);
  // The band starts where the cursor down the plane stands before its first row.
  BresenhamCursor cursor(rows, srcHeight, dstHeight, firstRow);
  const int bodyEnd = endRow < rows.bodyLength ? endRow : rows.bodyLength;
  const int lastRow = srcHeight - 1;  // the tail's row, never averaged
  const std::size_t srcRowBytes = walk.sourceRowBytes();
  for (int y = firstRow; y < bodyEnd; ++y) {
    const int row = static_cast<int>(cursor.position);
    const bool averages = cursor.averages();
    cursor.step();
    if (walk.prefetchesRowStarts && y + 1 < bodyEnd) {
      // The next row's source rows; a mean's row below lies in the plane
      // while the body lasts.
      const Sample* next = buffers.src + cursor.position * buffers.srcStride;
      prefetchRowStart(next, srcRowBytes);
      if (cursor.averages()) prefetchRowStart(next + buffers.srcStride, srcRowBytes);
    }
    if (!averages) {
      walker.plainRow(y, row);
      continue;
    }
    const int nextPlain = y + 1 < bodyEnd ? (cursor.averages() ? kNoRow : static_cast<int>(cursor.position))
                          : y + 1 < endRow ? lastRow
                                           : kNoRow;
    walker.meanRow(y, row, nextPlain);
  }
  for (int y = firstRow > bodyEnd ? firstRow : bodyEnd; y < endRow; ++y) walker.plainRow(y, lastRow);
}

template void walkDestinationRows(const PlaneWalk<uint8_t>&, const PlaneBuffers<uint8_t>&,
                                  BandLines<uint8_t>&, int, int);
template void walkDestinationRows(const PlaneWalk<uint16_t>&, const PlaneBuffers<uint16_t>&,
                                  BandLines<uint16_t>&, int, int);
