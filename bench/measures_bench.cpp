// The survey's per-item measures on a photograph and one of its round
// trips: SSIM against the original's precomputed terms, and the sample
// differences.
#include <benchmark/benchmark.h>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "measures.h"
#include "ssim.h"

namespace {

struct Pair {
  cv::Mat original;
  cv::Mat roundTrip;
};

// The static is built on the first call and then shared, so the photograph is decoded and scaled
// once, and the benchmarks call this before their timed loops.
const Pair& photoPair() {
  static const Pair pair = [] {
    Pair p;
    p.original = cv::imread(SAMPLE_PHOTO, cv::IMREAD_COLOR);
    cv::Mat small;
    // Integer division drops the remainder: a width of 1000 becomes 333, so the way back is not an
    // exact factor of 3.
    cv::resize(p.original, small, cv::Size(p.original.cols / 3, p.original.rows / 3), 0, 0,
               cv::INTER_NEAREST);
    // Enlarged to the original's own size, not to three times the small one, so the two images can
    // be compared sample by sample.
    cv::resize(small, p.roundTrip, p.original.size(), 0, 0, cv::INTER_NEAREST);
    return p;
  }();
  return pair;
}

void BM_SsimReference(benchmark::State& state) {
  const Pair& pair = photoPair();
  for (auto _ : state) benchmark::DoNotOptimize(makeSsimReference(pair.original));
}
BENCHMARK(BM_SsimReference)->Unit(benchmark::kMillisecond);

void BM_SsimAgainst(benchmark::State& state) {
  const Pair& pair = photoPair();
  // Built before the loop, so that the comparison alone is timed; BM_SsimReference times this
  // part.
  const SsimReference reference = makeSsimReference(pair.original);
  for (auto _ : state) benchmark::DoNotOptimize(ssimAgainst(reference, pair.roundTrip));
}
BENCHMARK(BM_SsimAgainst)->Unit(benchmark::kMillisecond);

void BM_AllMeasures(benchmark::State& state) {
  const Pair& pair = photoPair();
  const SsimReference reference = makeSsimReference(pair.original);
  for (auto _ : state)
    benchmark::DoNotOptimize(measureRoundTrip(pair.original, pair.roundTrip, &reference));
}
BENCHMARK(BM_AllMeasures)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
