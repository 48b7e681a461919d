// The starts of source rows asked for ahead of their use. A plane shrunk by
// two or more in height jumps rows between destination rows, and the
// hardware prefetcher takes up each new row's stream only after its first
// lines have missed; for a source beyond the cache those misses wait on
// memory at every destination row (a fifth of the time of a 9580-wide 8-bit
// plane shrunk by five, here).
#pragma once

#include <cstddef>

// Whether a walk that advances `wholeStep` source rows or more a
// destination row, over a source of `srcBytes`, prefetches the next
// destination row's source rows: shrinks by two or more of sources beyond
// the streaming threshold, or beyond a quarter of it where every
// destination row is one source row (`straightRows`). Measured: walks that
// average lost 4 to 10 % with prefetches on sources of 7.6 to 30 MB, which
// the cache partly holds; straight rows gained from 11 MB up (2- and 3-byte
// halvings from 3840 wide 0.77 to 0.84 of their time) and lost up to 4 %
// at 8 MB and below.
bool prefetchesRowStarts(std::size_t srcBytes, std::ptrdiff_t wholeStep, bool straightRows);

// Asks for the first kRowStartBytes of a row of `rowBytes` (all of a
// shorter one): enough to cover the misses before the hardware takes up
// the stream, few enough that the prefetches do not crowd out the row in
// flight.
constexpr std::size_t kRowStartBytes = 4096;
inline void prefetchRowStart(const void* row, std::size_t rowBytes) {
  const char* at = static_cast<const char*>(row);
  const std::size_t bytes = rowBytes < kRowStartBytes ? rowBytes : kRowStartBytes;
  for (std::size_t offset = 0; offset < bytes; offset += 64) __builtin_prefetch(at + offset);
}
