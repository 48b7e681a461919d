// What the memory of this machine can do, measured in the same run as the
// scalers so that bytes moved can be set against it: reading, copying and
// filling buffers far beyond the caches on one and two threads, and the
// write limit of the largest enlargement (a 9580 x 6387 destination) filled
// in the ways an outside measure might fill it.
#include <benchmark/benchmark.h>

#include <atomic>
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bresenham_scaler.h"
#include "split_threads.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

constexpr std::size_t kBandwidthBytes = std::size_t{256} << 20;
constexpr int kLargeWidth = 9580, kLargeHeight = 6387;  // the 499 % enlargement of 1920 x 1280
constexpr std::size_t kLargeBytes = std::size_t{kLargeWidth} * kLargeHeight;

// A buffer touched before any timing, and freed with delete[].
std::unique_ptr<uint8_t[]> touchedBuffer(std::size_t bytes, uint8_t value) {
  std::unique_ptr<uint8_t[]> buffer(new uint8_t[bytes]);
  std::memset(buffer.get(), value, bytes);
  return buffer;
}

uint64_t sumWords(const uint8_t* data, std::size_t begin, std::size_t end) {
  uint64_t sum = 0;
  for (std::size_t i = begin; i + 8 <= end; i += 8) {
    uint64_t word;
    std::memcpy(&word, data + i, 8);
    sum += word;
  }
  return sum;
}

#if defined(__x86_64__)
// Streaming (non-temporal) fills with 16-, 32- and 64-byte stores; `dst`
// 64-byte aligned, `bytes` a multiple of 64, as the tests below give them.
void streamFill16(uint8_t* dst, std::size_t bytes) {
  const __m128i value = _mm_set1_epi8(1);
  for (std::size_t i = 0; i < bytes; i += 16) _mm_stream_si128(reinterpret_cast<__m128i*>(dst + i), value);
  _mm_sfence();
}

__attribute__((target("avx2"))) void streamFill32(uint8_t* dst, std::size_t bytes) {
  const __m256i value = _mm256_set1_epi8(1);
  for (std::size_t i = 0; i < bytes; i += 32)
    _mm256_stream_si256(reinterpret_cast<__m256i*>(dst + i), value);
  _mm_sfence();
}

__attribute__((target("avx512f"))) void streamFill64(uint8_t* dst, std::size_t bytes) {
  const __m512i value = _mm512_set1_epi8(1);
  for (std::size_t i = 0; i < bytes; i += 64) _mm512_stream_si512(reinterpret_cast<__m512i*>(dst + i), value);
  _mm_sfence();
}
#else
void streamFill16(uint8_t* dst, std::size_t bytes) { std::memset(dst, 1, bytes); }
#endif

using Fill = void (*)(uint8_t*, std::size_t);

#if defined(__x86_64__)
// Streaming copies of one row, stores aligned to their own width, the ends
// by plain stores: the write path of a plane beyond the cache.
void streamRow16(uint8_t* dst, const uint8_t* src, std::size_t bytes) {
  std::size_t i = std::min(bytes, (16 - reinterpret_cast<uintptr_t>(dst) % 16) % 16);
  std::memcpy(dst, src, i);
  for (; i + 16 <= bytes; i += 16)
    _mm_stream_si128(reinterpret_cast<__m128i*>(dst + i),
                     _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i)));
  std::memcpy(dst + i, src + i, bytes - i);
}

__attribute__((target("avx2"))) void streamRow32(uint8_t* dst, const uint8_t* src, std::size_t bytes) {
  std::size_t i = std::min(bytes, (32 - reinterpret_cast<uintptr_t>(dst) % 32) % 32);
  std::memcpy(dst, src, i);
  for (; i + 32 <= bytes; i += 32)
    _mm256_stream_si256(reinterpret_cast<__m256i*>(dst + i),
                        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i)));
  std::memcpy(dst + i, src + i, bytes - i);
}

// Every row of the large destination copied from one line that stays in
// the first-level cache, as the plane walker emits its scan line.
template <void (*copyRow)(uint8_t*, const uint8_t*, std::size_t)>
void rowsFromLine(uint8_t* dst, std::size_t) {
  alignas(64) static uint8_t line[kLargeWidth];
  std::memset(line, 3, sizeof line);
  for (int y = 0; y < kLargeHeight; ++y) copyRow(dst + std::size_t{kLargeWidth} * y, line, kLargeWidth);
  _mm_sfence();
}
#endif

void memsetFill(uint8_t* dst, std::size_t bytes) { std::memset(dst, 1, bytes); }

uint8_t* alignedTo64(uint8_t* pointer) {
  return pointer + (64 - reinterpret_cast<uintptr_t>(pointer) % 64) % 64;
}

// --- Bandwidth: bytes read plus bytes written per second -----------------

void MemoryRead(benchmark::State& state) {
  const int threads = static_cast<int>(state.range(0));
  const auto buffer = touchedBuffer(kBandwidthBytes, 1);
  for (auto _ : state) {
    std::atomic<uint64_t> sum{0};
    splitAcrossThreads(threads, kBandwidthBytes, [&](std::size_t begin, std::size_t end) {
      sum += sumWords(buffer.get(), begin, end);
    });
    benchmark::DoNotOptimize(sum.load());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBandwidthBytes));
}

void MemoryCopy(benchmark::State& state) {
  const int threads = static_cast<int>(state.range(0));
  const auto from = touchedBuffer(kBandwidthBytes, 1), to = touchedBuffer(kBandwidthBytes, 0);
  for (auto _ : state) {
    splitAcrossThreads(threads, kBandwidthBytes, [&](std::size_t begin, std::size_t end) {
      std::memcpy(to.get() + begin, from.get() + begin, end - begin);
    });
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * 2 * kBandwidthBytes));
}

void MemoryFill(benchmark::State& state, Fill fill) {
  const int threads = static_cast<int>(state.range(0));
  const auto buffer = touchedBuffer(kBandwidthBytes + 64, 0);
  uint8_t* const dst = alignedTo64(buffer.get());
  for (auto _ : state) {
    splitAcrossThreads(threads, kBandwidthBytes,
                       [&](std::size_t begin, std::size_t end) { fill(dst + begin, end - begin); });
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBandwidthBytes));
}

// --- The write limit of a 9580 x 6387 destination ------------------------

// A fill of the large destination (as much of it as whole 64-byte lines
// hold; the row copies write all of it), made and touched before the timing
// (`fresh` false) or allocated anew for every call, first-touch page faults
// included, as a caller that makes a new output image each time sees it.
void WriteLimitFill(benchmark::State& state, Fill fill, bool fresh) {
  const std::size_t bytes = kLargeBytes & ~std::size_t{63};
  auto buffer = touchedBuffer(kLargeBytes + 64, 0);
  for (auto _ : state) {
    if (fresh) {
      buffer.reset();
      buffer.reset(new uint8_t[kLargeBytes + 64]);
    }
    fill(alignedTo64(buffer.get()), bytes);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kLargeBytes));
}

void WriteLimitBresenham(benchmark::State& state, bool fresh) {
  const int srcWidth = 1920, srcHeight = 1280;
  const auto src = touchedBuffer(std::size_t{srcWidth} * srcHeight, 7);
  for (std::size_t i = 0; i < std::size_t{srcWidth} * srcHeight; ++i) src[i] = static_cast<uint8_t>(i * 131 >> 3);
  auto buffer = touchedBuffer(kLargeBytes + 64, 0);
  for (auto _ : state) {
    if (fresh) {
      buffer.reset();
      buffer.reset(new uint8_t[kLargeBytes + 64]);
    }
    bresenhamScalePlane(alignedTo64(buffer.get()), src.get(), srcWidth, srcHeight, kLargeWidth,
                        kLargeHeight, 0.5f);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kLargeBytes));
}

[[maybe_unused]] const bool registered = [] {
  for (const int threads : {1, 2}) {
    benchmark::RegisterBenchmark("Memory_Read", MemoryRead)->Arg(threads)->ArgName("threads")->UseRealTime();
    benchmark::RegisterBenchmark("Memory_Copy", MemoryCopy)->Arg(threads)->ArgName("threads")->UseRealTime();
    benchmark::RegisterBenchmark("Memory_StreamFill16", MemoryFill, streamFill16)
        ->Arg(threads)->ArgName("threads")->UseRealTime();
#if defined(__x86_64__)
    if (__builtin_cpu_supports("avx2"))
      benchmark::RegisterBenchmark("Memory_StreamFill32", MemoryFill, streamFill32)
          ->Arg(threads)->ArgName("threads")->UseRealTime();
    if (__builtin_cpu_supports("avx512f"))
      benchmark::RegisterBenchmark("Memory_StreamFill64", MemoryFill, streamFill64)
          ->Arg(threads)->ArgName("threads")->UseRealTime();
#endif
    benchmark::RegisterBenchmark("Memory_Memset", MemoryFill, memsetFill)
        ->Arg(threads)->ArgName("threads")->UseRealTime();
  }
  // The write limit in rounds, every fill after the scaler in each, so that
  // the table can take each one's best and the median of the rounds' ratios
  // on a machine whose load changes from second to second. Fresh pages cost
  // so much here that a few of them tell the story.
  struct NamedFill {
    const char* name;
    Fill fill;
    bool alsoFresh;
  };
  std::vector<NamedFill> fills{{"StreamFill16", streamFill16, false}};
#if defined(__x86_64__)
  if (__builtin_cpu_supports("avx2")) fills.push_back({"StreamFill32", streamFill32, true});
  if (__builtin_cpu_supports("avx512f")) fills.push_back({"StreamFill64", streamFill64, false});
  fills.push_back({"StreamRows16", rowsFromLine<streamRow16>, false});
  if (__builtin_cpu_supports("avx2")) fills.push_back({"StreamRows32", rowsFromLine<streamRow32>, false});
#endif
  fills.push_back({"Memset", memsetFill, true});
  for (const bool fresh : {false, true}) {
    for (int round = 0; round < (fresh ? 2 : 5); ++round) {
      const std::string suffix = std::string(fresh ? "/fresh" : "/touched") + "/round:" + std::to_string(round);
      benchmark::RegisterBenchmark(("WriteLimit_Bresenham" + suffix).c_str(), WriteLimitBresenham, fresh)
          ->UseRealTime();
      for (const NamedFill& fill : fills)
        if (!fresh || fill.alsoFresh)
          benchmark::RegisterBenchmark(("WriteLimit_" + std::string(fill.name) + suffix).c_str(),
                                       WriteLimitFill, fill.fill, fresh)
              ->UseRealTime();
    }
  }
  return true;
}();

}  // namespace
