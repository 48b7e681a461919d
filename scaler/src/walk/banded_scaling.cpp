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
#include "worker_pool.h"

namespace {

// A band's work is counted in samples written plus samples read: a shrink
// reads up to 1.5 source rows per destination row, an enlargement each
// source row once. A band must be worth several times what waking a
// worker, waiting for it and moving the band's lines between caches cost
// (docs/performance.md has the figures).
constexpr long long kWorkPerBand = 1 << 21;
constexpr int kMostBands = 64;

// Asked once: std::thread::hardware_concurrency() reads a file under /sys
// on every call (some microseconds, more than scaling a small image).
unsigned hardwareThreads() {
  static const unsigned count = std::max(1u, std::thread::hardware_concurrency());
  return count;
}

// Samples written and read per destination row, on average.
long long workPerRow(const PlaneShape& shape) {
  const long long srcRowsRead = std::min<long long>(shape.srcHeight, 3LL * shape.dstHeight / 2);
  return (static_cast<long long>(shape.dstWidth) +
          static_cast<long long>(shape.srcWidth) * srcRowsRead / shape.dstHeight) *
         shape.channels;
}

int bandCount(int rows, long long rowWork, int threads) {
  const long long wanted = threads > 0 ? threads : hardwareThreads();
  const long long worthIt = std::max(1LL, rows * rowWork / kWorkPerBand);
  return static_cast<int>(std::min({wanted, worthIt, static_cast<long long>(rows),
                                    static_cast<long long>(kMostBands)}));
}

// The bands of one run, each with its own lines (on the heap: several
// bands share no stack).
template <typename Sample>
class BandedScaling {
 public:
  BandedScaling(const PlaneWalk<Sample>& walk, int firstRow, int endRow, int count)
      : walk_(walk) {
    const int rows = endRow - firstRow;
    bands_.reserve(static_cast<std::size_t>(count));
    for (int k = 0; k < count; ++k)
      bands_.push_back({firstRow + static_cast<int>(static_cast<long long>(rows) * k / count),
                        firstRow + static_cast<int>(static_cast<long long>(rows) * (k + 1) / count),
                        BandLines<Sample>(walk.lineSamples())});
  }

  // On the calling thread and on workers of the pool (all on the calling
  // thread if no worker can be started).
  void run(const PlaneBuffers<Sample>& buffers) {
    runInParallel(static_cast<int>(bands_.size()), static_cast<int>(bands_.size()) - 1,
                  [&](int k) {
                    Band& band = bands_[static_cast<std::size_t>(k)];
                    walkBand(walk_, buffers, band.lines, band.firstRow, band.endRow);
                  });
  }

 private:
  struct Band {
    int firstRow, endRow;
    BandLines<Sample> lines;
  };
  const PlaneWalk<Sample>& walk_;
  std::vector<Band> bands_;
};

// Line buffers of a band on the calling thread's stack up to this size: a
// small image then needs no heap at all.
constexpr std::size_t kRoomBytes = 8192;

// One thread asked for is one band, without the divisions that weigh the
// work (a few nanoseconds, a few percent of a small image).
// Apart, so that a walk without lines sets up no room on the stack.
template <typename Sample>
[[gnu::noinline]] void walkOneBandWithRoom(const PlaneWalk<Sample>& walk,
                                           const PlaneBuffers<Sample>& buffers, int firstRow,
                                           int endRow) {
  alignas(64) Sample room[kRoomBytes / sizeof(Sample)];
  BandLines<Sample> lines(walk.lineSamples(), room, kRoomBytes / sizeof(Sample));
  walkBand(walk, buffers, lines, firstRow, endRow);
}

template <typename Sample>
int bandsOf(const PlaneWalk<Sample>& walk, int firstRow, int endRow, int threads) {
  if (threads == 1) return 1;
  return bandCount(endRow - firstRow, workPerRow(walk.shape), threads);
}

}  // namespace

template <typename Sample>
int runPlaneWalk(const PlaneWalk<Sample>& walk, const PlaneBuffers<Sample>& buffers,
                 int firstRow, int endRow, int threads) {
  if (firstRow == endRow) return BRESENHAM_SCALER_OK;
  try {
    const int count = bandsOf(walk, firstRow, endRow, threads);
    if (count == 1 && walk.straightRows) {  // no lines at all
      walkStraightRows(walk, buffers, firstRow, endRow);
      return BRESENHAM_SCALER_OK;
    }
    if (count == 1) {
      walkOneBandWithRoom(walk, buffers, firstRow, endRow);
      return BRESENHAM_SCALER_OK;
    }
    BandedScaling<Sample> bands(walk, firstRow, endRow, count);
    bands.run(buffers);
  } catch (const std::bad_alloc&) {
    return BRESENHAM_SCALER_ERROR_OUT_OF_MEMORY;
  }
  return BRESENHAM_SCALER_OK;
}

template <typename Sample>
int runScalings(const ScalingJob<Sample>* jobs, int count) {
  try {
    std::vector<std::unique_ptr<PlaneWalk<Sample>>> walks;
    std::vector<std::unique_ptr<BandedScaling<Sample>>> ready;
    for (int i = 0; i < count; ++i) {
      const ScalingJob<Sample>& job = jobs[i];
      walks.push_back(std::make_unique<PlaneWalk<Sample>>(
          job.scaling.shape(), activeKernelsFor<Sample>(job.scaling.channels)));
      ready.push_back(std::make_unique<BandedScaling<Sample>>(
          *walks.back(), job.firstRow, job.endRow,
          job.firstRow == job.endRow ? 0 : bandsOf(*walks.back(), job.firstRow, job.endRow, job.threads)));
    }
    for (int i = 0; i < count; ++i) ready[static_cast<std::size_t>(i)]->run(jobs[i].scaling.buffers());
  } catch (const std::bad_alloc&) {
    return BRESENHAM_SCALER_ERROR_OUT_OF_MEMORY;
  }
  return BRESENHAM_SCALER_OK;
}

template int runPlaneWalk(const PlaneWalk<uint8_t>&, const PlaneBuffers<uint8_t>&, int, int, int);
template int runPlaneWalk(const PlaneWalk<uint16_t>&, const PlaneBuffers<uint16_t>&, int, int,
                          int);
template int runScalings(const ScalingJob<uint8_t>*, int);
template int runScalings(const ScalingJob<uint16_t>*, int);
