// The walk down a plane, for either sample type and any pixel size,
// parameterised by its row kernels so that the same walk runs with the
// reference kernels (the definition of the output) and with the fast ones.
// Every shape the library takes (strided planes, interleaved pixels, bands,
// frames) is this one walk.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "bresenham_steps.h"
#include "row_kernels.h"

template <typename Sample>
struct PlaneKernelsOf {
  ScaleRowKernelOf<Sample> scaleRow;
  ScaleRowPairKernelOf<Sample> scaleRowPair;  // used when a row and the row below both need scaling
  AverageRowsKernelOf<Sample> averageRows;
  ScaleBelowAndAverageKernelOf<Sample> scaleBelowAndAverage;  // averaging with a row scaled afresh
  AverageRowsIntoKernelOf<Sample> averageRowsInto;            // an averaged row straight into its place
  // The row below scaled and averaged with a scaled row, into two places.
  ScaleBelowAndAverageIntoKernelOf<Sample> scaleBelowAndAverageInto;
  // Streamed planes: scaleBelowAndAverage with the mean streamed out to its
  // destination row in the same pass (and the row below to the next),
  // where the kernel has that form; it returns the rows it wrote.
  ScaleBelowAndAverageStreamedKernelOf<Sample> scaleBelowAndAverageStreamed = nullptr;
  // Streamed planes: averageRows with the mean streamed out in the same pass.
  AverageRowsStreamedKernelOf<Sample> averageRowsStreamed = nullptr;
  // The kernel of two rows at once for a row plan, where the kernels have
  // one (else it gives null).
  ScaleTwoRowsKernelOf<Sample> (*scaleTwoRowsFor)(const RowPlan&) = nullptr;
  // The row kernel for a row plan, where the kernels have one of their own
  // for its route (a loop that writes the whole row); and for 8-bit samples
  // the kernel of all straight rows at once, or null.
  ScaleRowKernelOf<Sample> (*scaleRowFor)(const RowPlan&) = nullptr;
  ScaleRowsKernel (*scaleRowsFor)(const RowPlan&) = nullptr;
};
using PlaneKernels = PlaneKernelsOf<uint8_t>;

template <typename Sample>
inline constexpr PlaneKernelsOf<Sample> kReferenceKernelsOf{
    scaleRowReference<Sample>, scaleRowPairReference<Sample>, averageRowsReference<Sample>,
    scaleBelowAndAverageReference<Sample>, averageRowsIntoReference<Sample>,
    scaleBelowAndAverageIntoReference<Sample>};
inline constexpr PlaneKernels kReferenceKernels = kReferenceKernelsOf<uint8_t>;
inline constexpr PlaneKernels kSampleKernels{
    scaleRowSamples,        scaleRowPairSamples,
    averageRowsFast,     scaleBelowAndAverageSamples,
    averageRowsIntoFast, scaleBelowAndAverageIntoSamples,
    nullptr,             averageRowsStreamedFast,
    nullptr,             scaleRowKernelFor,
    scaleRowsKernelFor};

// The sizes of one scaling, in pixels of `channels` samples; all at least 1.
struct PlaneShape {
  int srcWidth, srcHeight, dstWidth, dstHeight;
  int channels;
  float midFactor;
};

// Where one run of a walk reads and writes: row y of each side starts at its
// pointer + y x stride (in samples, negative for bottom-up buffers).
template <typename Sample>
struct PlaneBuffers {
  Sample* dst;
  std::ptrdiff_t dstStride;
  const Sample* src;
  std::ptrdiff_t srcStride;
};

// One scaling of a plane of pixels, as the C interface is asked it.
template <typename Sample>
struct PlaneScaling {
  Sample* dst;
  std::ptrdiff_t dstStride;
  const Sample* src;
  std::ptrdiff_t srcStride;
  int srcWidth, srcHeight, dstWidth, dstHeight;
  int channels;
  float midFactor;
  PlaneShape shape() const { return {srcWidth, srcHeight, dstWidth, dstHeight, channels, midFactor}; }
  PlaneBuffers<Sample> buffers() const { return {dst, dstStride, src, srcStride}; }
};

// The plan of a scaling: everything a run works out before its first
// sample (the row plan, the steps down the plane, the kernels, how rows are
// written), from the shape alone. Read-only once made, so that any number of
// runs may use it at once on different buffers.
template <typename Sample>
struct PlaneWalk {
  PlaneWalk(const PlaneShape& shape, const PlaneKernelsOf<Sample>& kernels);
  // Built in place, never copied: the row plan is large, and the routes
  // that do not read parts of it leave them unset.
  PlaneWalk(const PlaneWalk&) = delete;
  PlaneWalk& operator=(const PlaneWalk&) = delete;
  PlaneShape shape;
  PlaneKernelsOf<Sample> kernels;
  RowPlan rowPlan;  // some kilobytes
  BresenhamSteps rows;
  bool streaming;  // rows go out by streaming stores
  // Every destination row is one source row, never averaged and taken by no
  // other destination row (a shrink by a whole factor, or equal heights):
  // each is scaled straight into the destination, without line buffers.
  bool straightRows;
  // The walk asks for the starts of the next destination row's source rows
  // while it makes each row (see row_start_prefetch.h).
  bool prefetchesRowStarts;
  // Straight rows of single bytes all at once, where the route has such a
  // kernel (else null).
  ScaleRowsKernel scaleStraightRows = nullptr;
  // Planes shrunk by two or more in height, where no source row serves two
  // destination rows: two destination rows a pass, where the kernels have
  // such a kernel for the row plan (else null).
  ScaleTwoRowsKernelOf<Sample> scaleTwoRows = nullptr;
  // The bytes of a source row's pixels, and of the whole source plane's
  // (read by the constructor once `shape` is set).
  std::size_t sourceRowBytes() const {
    return static_cast<std::size_t>(shape.srcWidth) * shape.channels * sizeof(Sample);
  }
  std::size_t sourceBytes() const {
    return sourceRowBytes() * static_cast<std::size_t>(shape.srcHeight);
  }
  // The samples of each line buffer that a band needs (none for straight
  // rows).
  std::size_t lineSamples() const {
    return straightRows ? 0 : static_cast<std::size_t>(shape.dstWidth) * shape.channels;
  }
};

// The two line buffers of one band, obtained before it writes anything
// (std::bad_alloc otherwise), so that a band never fails half-way: in
// `room` (64-byte aligned) when both fit its `roomSamples`, else on the
// heap. Both start on 64-byte boundaries, where the 64-byte loads and
// stores of the AVX-512 kernels split no cache line.
template <typename Sample>
class BandLines {
 public:
  explicit BandLines(std::size_t samples, Sample* room = nullptr, std::size_t roomSamples = 0)
      : heap_(samples > 0 && 2 * alignedUp(samples) > roomSamples
                  ? new Sample[2 * alignedUp(samples) + kLineAlignment]
                  : nullptr),
        scan_(heap_ ? alignedUp(heap_.get()) : room),
        ahead_(scan_ ? scan_ + alignedUp(samples) : nullptr) {}
  Sample* scan() { return scan_; }
  Sample* ahead() { return ahead_; }

 private:
  static constexpr std::size_t kLineAlignment = 64 / sizeof(Sample);  // samples
  static std::size_t alignedUp(std::size_t samples) {
    return (samples + kLineAlignment - 1) / kLineAlignment * kLineAlignment;
  }
  static Sample* alignedUp(Sample* at) {
    const std::uintptr_t address = reinterpret_cast<std::uintptr_t>(at);
    return at + (alignedUp(address / sizeof(Sample)) - address / sizeof(Sample));
  }

  std::unique_ptr<Sample[]> heap_;
  Sample* scan_;
  Sample* ahead_;
};

// Writes destination rows firstRow <= y < endRow of the walk over
// `buffers`, each exactly as the whole walk writes it, and nothing else.
template <typename Sample>
void walkBand(const PlaneWalk<Sample>& walk, const PlaneBuffers<Sample>& buffers,
              BandLines<Sample>& lines, int firstRow, int endRow);

// The same for a walk of straight rows, which needs no lines.
template <typename Sample>
void walkStraightRows(const PlaneWalk<Sample>& walk, const PlaneBuffers<Sample>& buffers,
                      int firstRow, int endRow);

// A packed single-channel 8-bit plane, whole; see bresenhamScalePlane.
void walkPlane(uint8_t* dst, const uint8_t* src, int srcWidth, int srcHeight,
               int dstWidth, int dstHeight, float midFactor,
               const PlaneKernels& kernels);
