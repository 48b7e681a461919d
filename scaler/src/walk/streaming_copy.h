// Copies of finished rows into a destination plane too large for the
// caches: streaming (non-temporal) stores write the lines whole, without
// first reading them for ownership, which halves the memory traffic of a
// large enlargement.
#pragma once

#include <cstddef>
#include <cstdint>

#include "simd_level.h"

// Planes of more destination bytes than this are written by streaming
// stores: the last-level cache that a core can use, at most 32 MiB (a
// virtual machine may report the whole socket's cache, most of which a core
// never sees).
std::size_t streamingThreshold();
// For tests: stream planes above `bytes` from now on.
void setStreamingThreshold(std::size_t bytes);

// Whether a plane of `dstBytes` scaled from one of `srcBytes` goes out by
// streaming stores: where its destination passes the threshold, or where an
// enlargement's source and destination together do. The destination's lines
// are then evicted before the call ends, so through the cache each would
// cost a read for ownership besides its write-back. A shrink's small
// destination stays in the cache while its source streams past.
bool streamsDestination(std::size_t srcBytes, std::size_t dstBytes);

// Whether the level has streaming stores.
bool canStream(SimdLevel level);

// dst[0..count) = src[0..count) through streaming stores for the whole
// cache lines of dst (plain stores for the partial ones at its ends),
// as wide as `level` has them (32 bytes from AVX2 on: this CPU's
// write-combining fills lines faster from 32-byte stores than from 16-byte
// ones); the stores are ordered only after streamingFence().
void streamingCopy(uint8_t* dst, const uint8_t* src, std::size_t count, SimdLevel level);
void streamingFence();

#if defined(__x86_64__) || defined(__i386__)
// The copies of the x86 levels, by 32- and 16-byte streaming stores.
void streamingCopyAvx2(uint8_t* dst, const uint8_t* src, std::size_t count);
void streamingCopySse2(uint8_t* dst, const uint8_t* src, std::size_t count);
#endif
