// Bands are consecutive runs of destination rows, one per thread. Each band
// walks on its own from the cursor before its first row, so the rows it
// writes are those of the whole walk and the output never depends on the
// split. The bands run on the calling thread and the pool's workers
// (worker_pool.h); a band has at least kWorkPerBand samples of work: below
// that, waking a worker costs more than it saves.
#include "banded_scaling.h"

#include <algorithm>
#include <memory>
#include <new>
#include <thread>

#include "bresenham_scaler.h"
#include "kernel_table.h"
#include "worker_pool.h"

namespace {

// A band's work is counted in samples written plus samples read: a shrink
// reads up to 1.5 source rows per destination row, an enlargement each
// source row once. Waking a worker and waiting for it took 15 to 25 us on
// a 2-core virtual machine, and so did moving the band's lines from one
// core's cache to the other's; 2M samples of work take 60 to 150 us.
constexpr long long kWorkPerBand = 1 << 21;
constexpr int kMostBands = 64;

// Asked once: std::thread::hardware_concurrency() reads a file under /sys
// on every call (some microseconds, more than scaling a small image).
unsigned hardwareThreads() {
  static const unsigned count = std::max(1u, std::thread::hardware_concurrency());
  return count;
}

// Samples written and read per destination row, on average.
template <typename Sample>
long long workPerRow(const PlaneScaling<Sample>& scaling) {
  const long long srcRowsRead = std::min<long long>(scaling.srcHeight, 3LL * scaling.dstHeight / 2);
  return (static_cast<long long>(scaling.dstWidth) +
          static_cast<long long>(scaling.srcWidth) * srcRowsRead / scaling.dstHeight) *
         scaling.channels;
}

int bandCount(int rows, long long rowWork, int threads) {
  const long long wanted = threads > 0 ? threads : hardwareThreads();
  const long long worthIt = std::max(1LL, rows * rowWork / kWorkPerBand);
  return static_cast<int>(std::min({wanted, worthIt, static_cast<long long>(rows),
                                    static_cast<long long>(kMostBands)}));
}

}  // namespace

template <typename Sample>
BandedScaling<Sample>::BandedScaling(const ScalingJob<Sample>& job)
    : walk_(job.scaling, planeKernelsFor<Sample>(activeSimdLevel(), job.scaling.channels)) {
  const int firstRow = job.firstRow;
  const int rows = job.endRow - firstRow;
  if (rows == 0) return;
  const int count = bandCount(rows, workPerRow(job.scaling), job.threads);
  bands_.reserve(static_cast<std::size_t>(count));
  for (int k = 0; k < count; ++k)
    bands_.push_back({firstRow + static_cast<int>(static_cast<long long>(rows) * k / count),
                      firstRow + static_cast<int>(static_cast<long long>(rows) * (k + 1) / count),
                      BandLines<Sample>(walk_.lineSamples())});
}

template <typename Sample>
void BandedScaling<Sample>::run() {
  runInParallel(static_cast<int>(bands_.size()), static_cast<int>(bands_.size()) - 1,
                [this](int k) {
                  Band& band = bands_[static_cast<std::size_t>(k)];
                  walkBand(walk_, band.lines, band.firstRow, band.endRow);
                });
}

template <typename Sample>
int runScalings(const ScalingJob<Sample>* jobs, int count) {
  try {
    if (count == 1) {  // a plane: no list to build
      BandedScaling<Sample> scaling(jobs[0]);
      scaling.run();
      return BRESENHAM_SCALER_OK;
    }
    std::vector<std::unique_ptr<BandedScaling<Sample>>> ready;
    for (int i = 0; i < count; ++i) ready.push_back(std::make_unique<BandedScaling<Sample>>(jobs[i]));
    for (const auto& scaling : ready) scaling->run();
  } catch (const std::bad_alloc&) {
    return BRESENHAM_SCALER_ERROR_OUT_OF_MEMORY;
  }
  return BRESENHAM_SCALER_OK;
}

template class BandedScaling<uint8_t>;
template class BandedScaling<uint16_t>;
template int runScalings(const ScalingJob<uint8_t>*, int);
template int runScalings(const ScalingJob<uint16_t>*, int);
