/*
 * Decides which planes are written by streaming stores and does the copying. The threshold comes
 * from the cache size on first use, unless setStreamingThreshold has given one, and is shared by
 * the whole process. Each row goes through streamingCopy to the level's own copy, and
 * streamingFence must follow the last one.
 */
#include "streaming_copy.h"

#include "route_table.h"

#include <atomic>
#include <algorithm>
#include <cstring>

#include <unistd.h>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace {

constexpr std::size_t kLargestThreshold = std::size_t{32} << 20;

std::size_t lastLevelCache() {
  long bytes = -1;
#ifdef _SC_LEVEL3_CACHE_SIZE
  // sysconf gives 0 or -1 for a size it does not know; the second-level cache is tried next, then
  // the 32 MiB cap stands in.
  bytes = sysconf(_SC_LEVEL3_CACHE_SIZE);
  if (bytes <= 0) bytes = sysconf(_SC_LEVEL2_CACHE_SIZE);
#endif
  return bytes > 0 ? static_cast<std::size_t>(bytes) : kLargestThreshold;
}

std::atomic<std::size_t> threshold{0};
std::atomic<bool> thresholdSet{false};

}  // namespace

std::size_t streamingThreshold() {
  if (!thresholdSet.load(std::memory_order_relaxed)) {
    const std::size_t cache = lastLevelCache();
    threshold.store(cache < kLargestThreshold ? cache : kLargestThreshold, std::memory_order_relaxed);
    thresholdSet.store(true, std::memory_order_relaxed);
  }
  return threshold.load(std::memory_order_relaxed);
}

void setStreamingThreshold(std::size_t bytes) {
  threshold.store(bytes, std::memory_order_relaxed);
  thresholdSet.store(true, std::memory_order_relaxed);
}

bool streamsDestination(std::size_t srcBytes, std::size_t dstBytes) {
  const std::size_t threshold = streamingThreshold();
  // At a 32 MiB threshold, 20 MiB made from 16 MiB streams by the second test (36 in total), while
  // 16 made from 20 does not.
  return dstBytes > threshold || (dstBytes > srcBytes && dstBytes + srcBytes > threshold);
}

bool canStream(SimdLevel level) { return meanKernelsFor(level).streamingCopy != nullptr; }

void streamingCopy(uint8_t* dst, const uint8_t* src, std::size_t count, SimdLevel level) {
  // The pointer is null for a level without streaming stores, so canStream(level) must hold.
  meanKernelsFor(level).streamingCopy(dst, src, count);
}

#if SCALER_HAS_X86

namespace {

// Plain stores up to the first boundary of `width` bytes and after the last
// (streaming stores fill whole cache lines only: a line that they fill in
// part is written out in part, which costs the memory a read of the line).
std::size_t headBefore(const uint8_t* dst, std::size_t count, std::size_t width) {
  // For width 64, an address 40 bytes past a boundary gives 24, and an aligned one gives 64 % 64 =
  // 0. The minimum keeps a short row from being overrun.
  return std::min(count, (width - reinterpret_cast<std::uintptr_t>(dst) % width) % width);
}

}  // namespace

__attribute__((target("avx2"))) void streamingCopyAvx2(uint8_t* dst, const uint8_t* src,
                                                       std::size_t count) {
  std::size_t i = headBefore(dst, count, 64);
  std::memcpy(dst, src, i);
  for (; i + 64 <= count; i += 64) {
    // The store faults on a destination that is not 32-byte aligned, which the head copy rules
    // out; the source may lie anywhere, hence the unaligned load.
    _mm256_stream_si256(reinterpret_cast<__m256i*>(dst + i),
                        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i)));
    _mm256_stream_si256(reinterpret_cast<__m256i*>(dst + i + 32),
                        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i + 32)));
  }
  std::memcpy(dst + i, src + i, count - i);
}

void streamingCopySse2(uint8_t* dst, const uint8_t* src, std::size_t count) {
  std::size_t i = headBefore(dst, count, 64);
  std::memcpy(dst, src, i);
  for (; i + 64 <= count; i += 64)
    for (std::size_t k = 0; k < 64; k += 16)
      _mm_stream_si128(reinterpret_cast<__m128i*>(dst + i + k),
                       _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i + k)));
  // The last 0 to 63 bytes.
  std::memcpy(dst + i, src + i, count - i);
}

// Streaming stores are weakly ordered; the fence makes them visible before any store that follows
// it.
void streamingFence() { _mm_sfence(); }

#else

void streamingFence() {}

#endif
