// The native library's time for the web bench's cases, on one thread at the
// level that BRESENHAM_SCALER_SIMD caps it to: reads lines "srcWidth
// srcHeight dstWidth dstHeight channels" and prints each with the best time
// of a call in milliseconds, timed as bench.mjs times the module.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <random>
#include <vector>

#include "bresenham_scaler.h"

namespace {

double bestMilliseconds(int srcWidth, int srcHeight, int dstWidth, int dstHeight, int channels) {
  std::vector<uint8_t> src(static_cast<size_t>(srcWidth) * srcHeight * channels);
  std::vector<uint8_t> dst(static_cast<size_t>(dstWidth) * dstHeight * channels, 1);
  std::mt19937 rng(1);
  for (auto& sample : src) sample = static_cast<uint8_t>(rng());
  auto call = [&] {
    bresenhamScalePixels(dst.data(), static_cast<ptrdiff_t>(dstWidth) * channels, src.data(),
                         static_cast<ptrdiff_t>(srcWidth) * channels, srcWidth, srcHeight, dstWidth,
                         dstHeight, channels, 0.5f);
  };
  using Clock = std::chrono::steady_clock;
  auto seconds = [](Clock::duration d) { return std::chrono::duration<double>(d).count(); };
  call();
  const auto once = Clock::now();
  call();
  const double single = seconds(Clock::now() - once);
  const int calls = std::max(1, static_cast<int>(0.1 / std::max(single, 1e-6)));
  double best = 1e30;
  for (int round = 0; round < 5; ++round) {
    const auto start = Clock::now();
    for (int i = 0; i < calls; ++i) call();
    best = std::min(best, seconds(Clock::now() - start) / calls);
  }
  return best * 1e3;
}

}  // namespace

int main() {
  std::printf("level %s\n", bresenhamScalerSimdLevel());
  int sw, sh, dw, dh, ch;
  while (std::cin >> sw >> sh >> dw >> dh >> ch)
    std::printf("%d %d %d %d %d %.4f\n", sw, sh, dw, dh, ch, bestMilliseconds(sw, sh, dw, dh, ch));
  return 0;
}
