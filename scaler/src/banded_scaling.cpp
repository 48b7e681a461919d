// Bands are consecutive runs of destination rows, one per thread. Each band
// walks on its own from the cursor before its first row, so the rows it
// writes are those of the whole walk and the output never depends on the
// split. A thread is started only for a band of at least kSamplesPerBand
// destination samples: below that, starting it costs more than it saves.
#include "banded_scaling.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <new>
#include <thread>

#include "bresenham_scaler.h"
#include "kernel_table.h"

namespace {

constexpr long long kSamplesPerBand = 1 << 16;
constexpr int kMostBands = 64;

// Asked once per process: each query reads a file in /sys, which costs more
// than scaling a small image.
unsigned hardwareThreads() {
  static const unsigned count = std::max(1u, std::thread::hardware_concurrency());
  return count;
}

int bandCount(int rows, long long rowSamples, int threads) {
  const long long wanted = threads > 0 ? threads : hardwareThreads();
  const long long worthIt = std::max(1LL, rows * rowSamples / kSamplesPerBand);
  return static_cast<int>(std::min({wanted, worthIt, static_cast<long long>(rows),
                                    static_cast<long long>(kMostBands)}));
}

}  // namespace

template <typename Sample>
BandedScaling<Sample>::BandedScaling(const ScalingJob<Sample>& job)
    : walk_(job.scaling, planeKernelsFor<Sample>(activeSimdLevel(), job.scaling.channels)) {
  const long long rowSamples =
      static_cast<long long>(job.scaling.dstWidth) * job.scaling.channels;
  const int firstRow = job.firstRow;
  const int rows = job.endRow - firstRow;
  if (rows == 0) return;
  const int count = bandCount(rows, rowSamples, job.threads);
  bands_.reserve(static_cast<std::size_t>(count));
  for (int k = 0; k < count; ++k)
    bands_.push_back({firstRow + static_cast<int>(static_cast<long long>(rows) * k / count),
                      firstRow + static_cast<int>(static_cast<long long>(rows) * (k + 1) / count),
                      BandLines<Sample>(static_cast<std::size_t>(rowSamples))});
}

template <typename Sample>
void BandedScaling<Sample>::run() {
  std::vector<std::thread> workers;
  auto walkOne = [this](Band& band) { walkBand(walk_, band.lines, band.firstRow, band.endRow); };
  for (std::size_t k = 1; k < bands_.size(); ++k) {
    try {
      workers.emplace_back(walkOne, std::ref(bands_[k]));
    } catch (...) {  // std::system_error, or std::bad_alloc for the thread's state
      walkOne(bands_[k]);
    }
  }
  if (!bands_.empty()) walkOne(bands_[0]);
  for (std::thread& worker : workers) worker.join();
}

template <typename Sample>
int runScalings(const ScalingJob<Sample>* jobs, int count) {
  try {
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
