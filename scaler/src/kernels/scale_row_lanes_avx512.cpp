// The Lanes route of 4-byte pixels (8-bit RGBA and BGRA, 16-bit pairs) at
// the AVX-512 level: the AVX2 route's column map (scale_row_lanes_avx2.cpp)
// in groups of 16 pixels, one 32-bit lane each, so that a group is one
// 512-bit register and a window 16 source pixels, 64 bytes.
//
// Enlargements (Window) by more than about 1.07: one vpermd of the 16
// pixels from the group's base picks the group's pixels, and a vpermd merged
// under the averaging lanes' mask their partners, from the same 16 pixels.
// Halvings (EverySecond): one vpermt2d of the even pixels of 32. Shrinks to
// about 2.9 and 3.9 times (ThreeWindows, FourWindows): two permutes, the
// third and fourth windows' merged in by bit 5 of the offset. Exact
// doublings: 16 pixels and their means with the next, interleaved by two
// vpermt2d into 32 (the last groups as a window's, partners from the 16
// pixels one on). The mildest enlargements and the large shrinks are
// planned in groups of 8 for the AVX2 kernels (see planPixelLanes), and
// shrinks by less than x2 take the byte maps (the route table's next rows).
//
// The groups at the row's end take the same permutes over windows loaded
// under a mask that stops at the row's end, and store under a mask that
// stops at the body's end, so nothing past either is read or written. The
// driver of groups, outputs and streamed rows is the route's, shared with
// the AVX2 level (pixel_lanes.inc); this file gives it the fetches.
#include <algorithm>
#include <cstring>

#include "vector_x86_512.h"
#include "cursor_walk.h"
#include "row_kernels.h"


namespace {

using avx512::floorMean;
using Fetch = PixelLanePlan::Fetch;

constexpr int kGroup = 16;

inline __mmask16 firstLanes(long long count) {
  return count >= kGroup ? __mmask16{0xFFFF}
         : count <= 0    ? __mmask16{0}
                         : static_cast<__mmask16>((1u << count) - 1);
}

// The 16 pixels from `pixel` of a row of `width` pixels: those past its end
// read as 0 unless kWhole says that there are none.
template <bool kWhole>
AVX512 inline __m512i window(const uint8_t* src, long long pixel, long long width) {
  if constexpr (kWhole)
    return _mm512_loadu_si512(src + pixel * 4);
  else
    return _mm512_maskz_loadu_epi32(firstLanes(width - pixel), src + pixel * 4);
}

AVX512 inline __m512i laneMapOf(const int32_t* laneMap) { return _mm512_loadu_si512(laneMap); }

// The lanes that average: bit 31 of the map.
AVX512 inline __mmask16 averagingLanes(__m512i lanes) {
  return _mm512_cmplt_epi32_mask(lanes, _mm512_setzero_si512());
}

// Each lane's partner offset: one more where it averages.
AVX512 inline __m512i partnerOffsets(__m512i lanes) {
  return _mm512_sub_epi32(lanes, _mm512_srai_epi32(lanes, 31));
}

// Offsets up to 47 or 63 into three or four windows: vpermt2d reads bits 0
// to 4, bit 5 chooses the third and fourth windows.
template <int kWindows>
AVX512 inline __m512i pickByLane(const __m512i* windows, __m512i offsets) {
  const __m512i low = _mm512_permutex2var_epi32(windows[0], offsets, windows[1]);
  const __mmask16 high = _mm512_test_epi32_mask(offsets, _mm512_set1_epi32(32));
  if constexpr (kWindows == 3)
    return _mm512_mask_permutexvar_epi32(low, high, offsets, windows[2]);
  else
    return _mm512_mask_blend_epi32(high, low,
                                   _mm512_permutex2var_epi32(windows[2], offsets, windows[3]));
}

// The 16 scaled pixels of a group (base its first window's pixel) of a row
// of `width` pixels, the driver's hook; kWhole when its windows lie wholly
// in the row.
template <typename Sample, int kBytes, Fetch kFetch, bool kAverages, bool kWhole,
          bool kPartnersInWindow>
AVX512 inline __m512i storedGroup(const uint8_t* src, const PixelLanePlan&, const int32_t* laneMap,
                                  int, long long base, long long width) {
  if constexpr (kFetch == Fetch::EverySecond) {
    const __m512i evens =
        _mm512_setr_epi32(0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30);
    return _mm512_permutex2var_epi32(window<kWhole>(src, base, width), evens,
                                     window<kWhole>(src, base + kGroup, width));
  } else if constexpr (kFetch == Fetch::Window || kFetch == Fetch::Doubling) {
    const __m512i lanes = laneMapOf(laneMap);
    const __m512i here = window<kWhole>(src, base, width);
    const __m512i pixels = _mm512_permutexvar_epi32(lanes, here);
    if constexpr (!kAverages) return pixels;
    // Where every partner is in the window too, one load less.
    const __m512i partners =
        kPartnersInWindow ? _mm512_mask_permutexvar_epi32(pixels, averagingLanes(lanes),
                                                          partnerOffsets(lanes), here)
                          : _mm512_mask_permutexvar_epi32(pixels, averagingLanes(lanes), lanes,
                                                          window<kWhole>(src, base + 1, width));
    return floorMean<Sample>(pixels, partners);
  } else {
    constexpr int kWindows = kFetch == Fetch::ThreeWindows ? 3 : 4;
    const __m512i lanes = laneMapOf(laneMap);
    __m512i windows[kWindows];
    for (int w = 0; w < kWindows; ++w) windows[w] = window<kWhole>(src, base + kGroup * w, width);
    const __m512i pixels = pickByLane<kWindows>(windows, lanes);
    if constexpr (!kAverages) return pixels;
    return floorMean<Sample>(pixels, pickByLane<kWindows>(windows, partnerOffsets(lanes)));
  }
}

template <int kBytes>
using Stored = __m512i;
template <int kBytes>
constexpr int kSlackBytes = 0;
template <int kBytes, Fetch kFetch>
constexpr bool kHasFetch = kBytes == 4 && kFetch != Fetch::TwoWindows && kFetch != Fetch::Gather &&
                           kFetch != Fetch::Words;  // planned in groups of 8
constexpr bool kHasPartnersInWindow = true;

template <int kBytes, bool kWhole>
AVX512 inline __m512i loadGroup(const uint8_t* at, int count) {
  if constexpr (kWhole) return _mm512_loadu_si512(at);
  return _mm512_maskz_loadu_epi32(firstLanes(count), at);
}
template <int kBytes, bool kWhole>
AVX512 inline void storeGroup(uint8_t* at, int count, __m512i pixels) {
  if constexpr (kWhole)
    _mm512_storeu_si512(at, pixels);
  else
    _mm512_mask_storeu_epi32(at, firstLanes(count), pixels);
}
AVX512 inline void streamGroup(uint8_t* at, __m512i pixels) {
  _mm512_stream_si512(reinterpret_cast<__m512i*>(at), pixels);
}

// Groups g and g + 1 of an exact doubling from the 16 pixels at `at`: the
// pixels and their means with the next, interleaved.
template <typename Sample, int kBytes>
AVX512 inline void doubledGroups(const uint8_t* at, __m512i& low, __m512i& high) {
  const __m512i pixels = _mm512_loadu_si512(at);
  const __m512i means = floorMean<Sample>(pixels, _mm512_loadu_si512(at + 4));
  low = _mm512_permutex2var_epi32(
      pixels, _mm512_setr_epi32(0, 16, 1, 17, 2, 18, 3, 19, 4, 20, 5, 21, 6, 22, 7, 23), means);
  high = _mm512_permutex2var_epi32(
      pixels, _mm512_setr_epi32(8, 24, 9, 25, 10, 26, 11, 27, 12, 28, 13, 29, 14, 30, 15, 31),
      means);
}

}  // namespace

#define LANES_TARGET AVX512
#define LANES_NAME(name) name##Avx512
#include "pixel_lanes.inc"

INSTANTIATE_LANES(uint8_t, 4)
INSTANTIATE_LANES(uint16_t, 2)
INSTANTIATE_STREAMED_LANES(uint8_t, 4)
INSTANTIATE_STREAMED_LANES(uint16_t, 2)
