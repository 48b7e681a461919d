// Planes written by streaming stores (the others take the walk of
// destination_rows_walk.cpp): each destination row is taken from source row
// `sourceRow`, scaled into the scan line, and averaged with the scaled row below once `fraction` reaches
// the threshold. Two line buffers keep scaled rows so that no source row is
// scaled twice for the same use: when the walk moves down onto the row last
// scaled into the ahead line, the two buffers swap roles instead.
//
// A band starts where the cursor down the plane stands before its first
// row, which the closed form gives directly: source row
// floor(firstRow x srcHeight / dstHeight), fraction the remainder.
#include "plane_walk.h"

#include <cstring>
#include <utility>

#include "destination_rows_walk.h"
#include "independent_rows_walk.h"
#include "row_start_prefetch.h"
#include "streaming_copy.h"

namespace {

constexpr int kNoRow = -1;

template <typename Sample>
std::size_t planeBytes(int width, int height, int channels) {
  return static_cast<std::size_t>(width) * static_cast<std::size_t>(height) *
         static_cast<std::size_t>(channels) * sizeof(Sample);
}

template <typename Sample>
class PlaneWalker {
 public:
  PlaneWalker(const PlaneWalk<Sample>& walk, const PlaneBuffers<Sample>& buffers,
              BandLines<Sample>& lines)
      : buffers_(buffers),
        rowPlan_(walk.rowPlan),
        kernels_(walk.kernels),
        rowSamples_(static_cast<std::size_t>(walk.rowPlan.dstWidth) * walk.rowPlan.channels),
        streaming_(walk.streaming),
        scanLine_(lines.scan()),
        aheadLine_(lines.ahead()) {}

  ~PlaneWalker() {
    if (streaming_) streamingFence();
  }

  // Makes the scan line hold row `sourceRow`, not averaged; by exchange
  // when the ahead line has it.
  void fillScanLine(int sourceRow) {
    if (sourceRow == scanRow_ && !scanAveraged_) return;
    if (sourceRow == aheadRow_) {
      std::swap(scanLine_, aheadLine_);
      aheadRow_ = scanAveraged_ ? kNoRow : scanRow_;
    } else {
      kernels_.scaleRow(scanLine_, sourceRowAt(sourceRow), rowPlan_);
    }
    scanRow_ = sourceRow;
    scanAveraged_ = false;
  }

  // Whether both row `sourceRow` and the row below must be scaled afresh.
  bool needsBothRows(int sourceRow) const {
    return sourceRow != scanRow_ && sourceRow != aheadRow_;
  }

  // Makes the scan line hold row `sourceRow` averaged with the row below,
  // scaling only what neither line has; the ahead line keeps the row below.
  void fillAveragedScanLine(int sourceRow) {
    if (sourceRow == scanRow_ && scanAveraged_) return;
    if (needsBothRows(sourceRow)) {
      kernels_.scaleRowPair(scanLine_, aheadLine_, sourceRowAt(sourceRow),
                            sourceRowAt(sourceRow + 1), rowPlan_);
    } else {
      fillScanLine(sourceRow);
      if (aheadRow_ == sourceRow + 1)
        kernels_.averageRows(scanLine_, aheadLine_, static_cast<std::ptrdiff_t>(rowSamples_));
      else
        kernels_.scaleBelowAndAverage(scanLine_, aheadLine_, sourceRowAt(sourceRow + 1), rowPlan_);
    }
    scanRow_ = sourceRow;
    scanAveraged_ = true;
    aheadRow_ = sourceRow + 1;
  }

  // Writes destination row y, the mean of row `sourceRow` and the row
  // below, by a kernel that streams it out while it makes it: the mean of
  // the two lines where both hold their rows scaled, else the kernel that
  // also scales the row below, where that is how the scan line would be
  // made and the kernel takes the row; and destination row y + 1 too where
  // `belowNext` (that row is the row below, plain) and the kernel takes it.
  // Returns the rows written, 0 to 2. The work then overlaps the streaming
  // stores instead of preceding copies.
  int streamAveragedRow(int sourceRow, int y, bool belowNext) {
    if ((sourceRow == scanRow_ && scanAveraged_) || needsBothRows(sourceRow)) return 0;
    fillScanLine(sourceRow);
    Sample* const out = destinationRow(y);
    if (aheadRow_ != sourceRow + 1 && kernels_.scaleBelowAndAverageStreamed != nullptr) {
      Sample* const outBelow = belowNext ? destinationRow(y + 1) : nullptr;
      const int written = kernels_.scaleBelowAndAverageStreamed(
          scanLine_, aheadLine_, sourceRowAt(sourceRow + 1), out, outBelow, rowPlan_);
      if (written > 0) {
        scanAveraged_ = true;
        aheadRow_ = sourceRow + 1;
        return written;
      }
    }
    if (kernels_.averageRowsStreamed == nullptr) return 0;
    // Else the row below scaled on its own, then the mean of the two lines
    // streamed out as it is made.
    if (aheadRow_ != sourceRow + 1) {
      kernels_.scaleRow(aheadLine_, sourceRowAt(sourceRow + 1), rowPlan_);
      aheadRow_ = sourceRow + 1;
    }
    if (!kernels_.averageRowsStreamed(out, scanLine_, aheadLine_,
                                      static_cast<std::ptrdiff_t>(rowSamples_)))
      return 0;
    scanAveraged_ = true;
    return 1;
  }

  // Destination rows first <= y < end get the scan line.
  void emitScanLine(int first, int end) {
    const std::size_t bytes = rowSamples_ * sizeof(Sample);
    for (int y = first; y < end; ++y) {
      Sample* row = destinationRow(y);
      if (streaming_)
        streamingCopy(reinterpret_cast<uint8_t*>(row),
                      reinterpret_cast<const uint8_t*>(scanLine_), bytes, rowPlan_.level);
      else
        std::memcpy(row, scanLine_, bytes);
    }
  }

 private:
  const Sample* sourceRowAt(int row) const {
    return buffers_.src + static_cast<std::ptrdiff_t>(row) * buffers_.srcStride;
  }
  Sample* destinationRow(int y) const {
    return buffers_.dst + static_cast<std::ptrdiff_t>(y) * buffers_.dstStride;
  }

  const PlaneBuffers<Sample> buffers_;
  const RowPlan& rowPlan_;
  const PlaneKernelsOf<Sample> kernels_;
  const std::size_t rowSamples_;
  const bool streaming_;
  Sample* scanLine_;
  Sample* aheadLine_;
  int scanRow_ = kNoRow;
  bool scanAveraged_ = false;  // the scan line holds the mean of scanRow_ and the row below
  int aheadRow_ = kNoRow;
};

}  // namespace

template <typename Sample>
PlaneWalk<Sample>::PlaneWalk(const PlaneShape& shape, const PlaneKernelsOf<Sample>& kernels)
    : shape(shape),
      kernels(kernels),
      rowPlan(makeRowPlan(shape.srcWidth, shape.dstWidth, shape.midFactor, activeSimdLevel(),
                          shape.channels, sizeof(Sample))),
      rows(makeBresenhamSteps(shape.srcHeight, shape.dstHeight, shape.midFactor)),
      streaming(canStream(rowPlan.level) &&
                streamsDestination(sourceBytes(),
                                   planeBytes<Sample>(shape.dstWidth, shape.dstHeight, shape.channels))),
      straightRows(!streaming && rows.fractionStep == 0 && rows.threshold > 0),
      prefetchesRowStarts(!streaming &&
                          ::prefetchesRowStarts(sourceBytes(), rows.wholeStep, straightRows)) {
  if (!streaming && !straightRows && rows.wholeStep >= 2 && this->kernels.scaleTwoRowsFor)
    scaleTwoRows = this->kernels.scaleTwoRowsFor(rowPlan);
  // The route is known now: the kernels' own for this plan, where they have one.
  if (this->kernels.scaleRowFor) this->kernels.scaleRow = this->kernels.scaleRowFor(rowPlan);
  if constexpr (sizeof(Sample) == 1)
    if (straightRows && this->kernels.scaleRowsFor)
      scaleStraightRows = this->kernels.scaleRowsFor(rowPlan);
}


template <typename Sample>
void walkStraightRows(const PlaneWalk<Sample>& walk, const PlaneBuffers<Sample>& buffers,
                      int firstRow, int endRow) {
  // The kernel and the steps loaded once, and no tail test per row: for a
  // small image the loop's own work shows beside the kernel's.
  const ScaleRowKernelOf<Sample> scaleRow = walk.kernels.scaleRow;
  const RowPlan& rowPlan = walk.rowPlan;
  const PlaneBuffers<Sample> b = buffers;
  const int bodyEnd = endRow < walk.rows.bodyLength ? endRow : walk.rows.bodyLength;
  const std::ptrdiff_t wholeStep = walk.rows.wholeStep;
  int y = firstRow;
  if constexpr (sizeof(Sample) == 1) {
    if (walk.scaleStraightRows && y < bodyEnd) {
      walk.scaleStraightRows(b.dst + y * b.dstStride, b.dstStride,
                             b.src + y * wholeStep * b.srcStride, wholeStep * b.srcStride,
                             bodyEnd - y, rowPlan);
      y = bodyEnd;
    }
  }
  const std::size_t srcRowBytes = walk.sourceRowBytes();
  for (std::ptrdiff_t sourceRow = y * wholeStep; y < bodyEnd; ++y, sourceRow += wholeStep) {
    if (walk.prefetchesRowStarts && y + 1 < bodyEnd)
      prefetchRowStart(b.src + (sourceRow + wholeStep) * b.srcStride, srcRowBytes);
    scaleRow(b.dst + y * b.dstStride, b.src + sourceRow * b.srcStride, rowPlan);
  }
  // The tail repeats the last source row.
  const Sample* last = b.src + static_cast<std::ptrdiff_t>(walk.shape.srcHeight - 1) * b.srcStride;
  for (; y < endRow; ++y) scaleRow(b.dst + y * b.dstStride, last, rowPlan);
}

template <typename Sample>
void walkBand(const PlaneWalk<Sample>& walk, const PlaneBuffers<Sample>& buffers,
              BandLines<Sample>& lines, int firstRow, int endRow) {
  if (walk.straightRows) {
    walkStraightRows(walk, buffers, firstRow, endRow);
    return;
  }
  if (walk.scaleTwoRows) {
    walkIndependentRows(walk, buffers, lines, firstRow, endRow);
    return;
  }
  if (!walk.streaming) {
    walkDestinationRows(walk, buffers, lines, firstRow, endRow);
    return;
  }
  const BresenhamSteps& rows = walk.rows;
  const int dstHeight = walk.shape.dstHeight;
  PlaneWalker<Sample> walker(walk, buffers, lines);
  // The band starts where the cursor down the plane stands before its first row.
  BresenhamCursor cursor(rows, walk.shape.srcHeight, dstHeight, firstRow);
  const int bodyEnd = endRow < rows.bodyLength ? endRow : rows.bodyLength;
  const int lastRow = walk.shape.srcHeight - 1;
  for (int y = firstRow; y < bodyEnd; ++y) {
    if (cursor.averages()) {
      // The next row, where it is the row below plain, goes out in the same pass.
      BresenhamCursor next = cursor;
      next.step();
      const bool belowNext =
          y + 1 < bodyEnd && !next.averages() && next.position == cursor.position + 1;
      const int streamed =
          walker.streamAveragedRow(static_cast<int>(cursor.position), y, belowNext);
      if (streamed == 0) {
        walker.fillAveragedScanLine(static_cast<int>(cursor.position));
        walker.emitScanLine(y, y + 1);
      } else if (streamed == 2) {
        cursor.step();
        ++y;
      }
    } else {
      walker.fillScanLine(static_cast<int>(cursor.position));
      walker.emitScanLine(y, y + 1);
    }
    cursor.step();
  }
  const int tailStart = firstRow > rows.bodyLength ? firstRow : rows.bodyLength;
  if (tailStart < endRow) {
    // The tail repeats the last source row and never averages.
    walker.fillScanLine(lastRow);
    walker.emitScanLine(tailStart, endRow);
  }
}

template struct PlaneWalk<uint8_t>;
template struct PlaneWalk<uint16_t>;
template void walkStraightRows(const PlaneWalk<uint8_t>&, const PlaneBuffers<uint8_t>&, int,
                               int);
template void walkStraightRows(const PlaneWalk<uint16_t>&, const PlaneBuffers<uint16_t>&, int,
                               int);
template void walkBand(const PlaneWalk<uint8_t>&, const PlaneBuffers<uint8_t>&,
                       BandLines<uint8_t>&, int, int);
template void walkBand(const PlaneWalk<uint16_t>&, const PlaneBuffers<uint16_t>&,
                       BandLines<uint16_t>&, int, int);

void walkPlane(uint8_t* dst, const uint8_t* src, int srcWidth, int srcHeight,
               int dstWidth, int dstHeight, float midFactor,
               const PlaneKernels& kernels) {
  const PlaneWalk<uint8_t> walk({srcWidth, srcHeight, dstWidth, dstHeight, 1, midFactor}, kernels);
  BandLines<uint8_t> lines(walk.lineSamples());
  walkBand(walk, {dst, dstWidth, src, srcWidth}, lines, 0, dstHeight);
}
