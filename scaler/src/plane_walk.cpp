// Each destination row is taken from source row `sourceRow`, scaled into the
// scan line, and averaged with the scaled row below once `fraction` reaches
// the threshold. Two line buffers keep scaled rows so that no source row is
// scaled twice for the same use: when the walk moves down onto the row last
// scaled into the ahead line, the two buffers swap roles instead.
#include "plane_walk.h"

#include <cstddef>
#include <cstring>
#include <memory>
#include <utility>

#include "bresenham_steps.h"
#include "streaming_copy.h"

namespace {

constexpr int kNoRow = -1;

class PlaneWalker {
 public:
  PlaneWalker(uint8_t* dst, const uint8_t* src, const RowPlan& rowPlan,
              const PlaneKernels& kernels, bool streaming)
      : dst_(dst),
        src_(src),
        rowPlan_(rowPlan),
        kernels_(kernels),
        scanBuffer_(new uint8_t[static_cast<std::size_t>(rowPlan.dstWidth)]),
        aheadBuffer_(new uint8_t[static_cast<std::size_t>(rowPlan.dstWidth)]),
        scanLine_(scanBuffer_.get()),
        aheadLine_(aheadBuffer_.get()),
        streaming_(streaming) {}

  ~PlaneWalker() {
    if (streaming_) streamingFence();
  }

  // Makes the scan line hold row `sourceRow` (averaged or not, if it
  // already does), by exchange when the ahead line has it.
  void fillScanLine(int sourceRow) {
    if (sourceRow == scanRow_) return;
    if (sourceRow == aheadRow_)
      std::swap(scanLine_, aheadLine_);
    else
      scaleSourceRow(scanLine_, sourceRow);
    scanRow_ = sourceRow;
  }

  // Whether both row `sourceRow` and the row below must be scaled afresh.
  bool needsBothRows(int sourceRow) const {
    return sourceRow != scanRow_ && sourceRow != aheadRow_;
  }

  // Fills the scan line with row `sourceRow` averaged with the row below,
  // scaling both in one pass; the ahead line keeps the row below.
  void fillAveragedScanLine(int sourceRow) {
    kernels_.scaleRowPair(scanLine_, aheadLine_, sourceRowAt(sourceRow),
                          sourceRowAt(sourceRow + 1), rowPlan_);
    scanRow_ = sourceRow;
    aheadRow_ = sourceRow + 1;
  }

  // Averages the scan line with the scaled row below, unless it already is.
  void averageWithRowBelow(int sourceRow) {
    if (aheadRow_ == sourceRow + 1) return;
    kernels_.scaleBelowAndAverage(scanLine_, aheadLine_, sourceRowAt(sourceRow + 1), rowPlan_);
    aheadRow_ = sourceRow + 1;
  }

  void emitScanLine(int count) {
    const std::size_t width = static_cast<std::size_t>(rowPlan_.dstWidth);
    for (int i = 0; i < count; ++i) {
      uint8_t* row = dst_ + static_cast<std::ptrdiff_t>(emitted_) * rowPlan_.dstWidth;
      if (streaming_)
        streamingCopy(row, scanLine_, width);
      else
        std::memcpy(row, scanLine_, width);
      ++emitted_;
    }
  }

 private:
  const uint8_t* sourceRowAt(int row) const {
    return src_ + static_cast<std::ptrdiff_t>(row) * rowPlan_.srcWidth;
  }

  void scaleSourceRow(uint8_t* line, int row) {
    kernels_.scaleRow(line, sourceRowAt(row), rowPlan_);
  }

  uint8_t* const dst_;
  const uint8_t* const src_;
  const RowPlan& rowPlan_;  // some kilobytes: kept by walkPlane, not copied
  const PlaneKernels kernels_;
  std::unique_ptr<uint8_t[]> scanBuffer_;
  std::unique_ptr<uint8_t[]> aheadBuffer_;
  uint8_t* scanLine_;
  uint8_t* aheadLine_;
  const bool streaming_;  // rows go out by streaming stores
  int scanRow_ = kNoRow;
  int aheadRow_ = kNoRow;
  int emitted_ = 0;
};

}  // namespace

void walkPlane(uint8_t* dst, const uint8_t* src, int srcWidth, int srcHeight,
               int dstWidth, int dstHeight, float midFactor,
               const PlaneKernels& kernels) {
  const BresenhamSteps rows = makeBresenhamSteps(srcHeight, dstHeight, midFactor);
  const RowPlan rowPlan = makeRowPlan(srcWidth, dstWidth, midFactor);
  const bool streaming = canStream(rowPlan.level) &&
                         static_cast<std::size_t>(dstWidth) * static_cast<std::size_t>(dstHeight) >
                             streamingThreshold();
  PlaneWalker walker(dst, src, rowPlan, kernels, streaming);
  BresenhamCursor cursor(rows, dstHeight);
  for (int i = 0; i < rows.bodyLength; ++i) {
    const int sourceRow = static_cast<int>(cursor.position);
    if (!cursor.averages()) {
      walker.fillScanLine(sourceRow);
    } else if (walker.needsBothRows(sourceRow)) {
      walker.fillAveragedScanLine(sourceRow);
    } else {
      walker.fillScanLine(sourceRow);
      walker.averageWithRowBelow(sourceRow);
    }
    walker.emitScanLine(1);
    cursor.step();
  }
  if (rows.tailLength > 0) {
    // Here the cursor is on the last source row; the tail never averages.
    walker.fillScanLine(static_cast<int>(cursor.position));
    walker.emitScanLine(rows.tailLength);
  }
}
