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
#include "streaming_copy.h"

namespace {

constexpr int kNoRow = -1;

template <typename Sample>
class PlaneWalker {
 public:
  PlaneWalker(const PlaneWalk<Sample>& walk, BandLines<Sample>& lines)
      : scaling_(walk.scaling),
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

  // Destination rows first <= y < end get the scan line.
  void emitScanLine(int first, int end) {
    const std::size_t bytes = rowSamples_ * sizeof(Sample);
    for (int y = first; y < end; ++y) {
      Sample* row = scaling_.dst + static_cast<std::ptrdiff_t>(y) * scaling_.dstStride;
      if (streaming_)
        streamingCopy(reinterpret_cast<uint8_t*>(row),
                      reinterpret_cast<const uint8_t*>(scanLine_), bytes, rowPlan_.level);
      else
        std::memcpy(row, scanLine_, bytes);
    }
  }

 private:
  const Sample* sourceRowAt(int row) const {
    return scaling_.src + static_cast<std::ptrdiff_t>(row) * scaling_.srcStride;
  }
  Sample* destinationRow(int y) const {
    return scaling_.dst + static_cast<std::ptrdiff_t>(y) * scaling_.dstStride;
  }

  const PlaneScaling<Sample>& scaling_;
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
PlaneWalk<Sample>::PlaneWalk(const PlaneScaling<Sample>& scaling,
                             const PlaneKernelsOf<Sample>& kernels)
    : scaling(scaling),
      kernels(kernels),
      rowPlan(makeRowPlan(scaling.srcWidth, scaling.dstWidth, scaling.midFactor, activeSimdLevel(),
                          scaling.channels, sizeof(Sample))),
      rows(makeBresenhamSteps(scaling.srcHeight, scaling.dstHeight, scaling.midFactor)),
      streaming(canStream(rowPlan.level) &&
                static_cast<std::size_t>(scaling.dstWidth) * scaling.channels * sizeof(Sample) *
                        static_cast<std::size_t>(scaling.dstHeight) >
                    streamingThreshold()),
      straightRows(!streaming && rows.fractionStep == 0 && rows.threshold > 0) {}

template <typename Sample>
std::size_t PlaneWalk<Sample>::lineSamples() const {
  return straightRows ? 0 : static_cast<std::size_t>(scaling.dstWidth) * scaling.channels;
}

namespace {

template <typename Sample>
void walkStraightRows(const PlaneWalk<Sample>& walk, int firstRow, int endRow) {
  const PlaneScaling<Sample>& scaling = walk.scaling;
  for (int y = firstRow; y < endRow; ++y) {
    const long long sourceRow = y < walk.rows.bodyLength
                                    ? static_cast<long long>(y) * walk.rows.wholeStep
                                    : scaling.srcHeight - 1LL;  // the tail
    walk.kernels.scaleRow(scaling.dst + static_cast<std::ptrdiff_t>(y) * scaling.dstStride,
                          scaling.src + static_cast<std::ptrdiff_t>(sourceRow) * scaling.srcStride,
                          walk.rowPlan);
  }
}

}  // namespace

template <typename Sample>
void walkBand(const PlaneWalk<Sample>& walk, BandLines<Sample>& lines, int firstRow, int endRow) {
  if (walk.straightRows) {
    walkStraightRows(walk, firstRow, endRow);
    return;
  }
  if (!walk.streaming) {
    walkDestinationRows(walk, walk.scaling.dst, walk.scaling.dstStride, walk.scaling.src,
                        walk.scaling.srcStride, lines, firstRow, endRow);
    return;
  }
  const BresenhamSteps& rows = walk.rows;
  const int dstHeight = walk.scaling.dstHeight;
  PlaneWalker<Sample> walker(walk, lines);
  BresenhamCursor cursor(rows, dstHeight);
  const long long exact = static_cast<long long>(firstRow) * walk.scaling.srcHeight;
  cursor.position = static_cast<std::ptrdiff_t>(exact / dstHeight);
  cursor.fraction = static_cast<int>(exact % dstHeight);
  const int bodyEnd = endRow < rows.bodyLength ? endRow : rows.bodyLength;
  const int lastRow = walk.scaling.srcHeight - 1;
  for (int y = firstRow; y < bodyEnd; ++y) {
    if (cursor.averages())
      walker.fillAveragedScanLine(static_cast<int>(cursor.position));
    else
      walker.fillScanLine(static_cast<int>(cursor.position));
    walker.emitScanLine(y, y + 1);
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
template void walkBand(const PlaneWalk<uint8_t>&, BandLines<uint8_t>&, int, int);
template void walkBand(const PlaneWalk<uint16_t>&, BandLines<uint16_t>&, int, int);

void walkPlane(uint8_t* dst, const uint8_t* src, int srcWidth, int srcHeight,
               int dstWidth, int dstHeight, float midFactor,
               const PlaneKernels& kernels) {
  const PlaneWalk<uint8_t> walk({dst, dstWidth, src, srcWidth, srcWidth, srcHeight, dstWidth,
                                 dstHeight, 1, midFactor},
                                kernels);
  BandLines<uint8_t> lines(walk.lineSamples());
  walkBand(walk, lines, 0, dstHeight);
}
