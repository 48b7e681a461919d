// The Lanes route of pixels of 2 to 6 bytes (8-bit RGBA, BGRA, RGB and UV
// pairs, 16-bit samples, pairs and RGB) for x86 CPUs with AVX2: a pixel of
// up to 4 bytes is one 32-bit lane (a smaller pixel its low bytes,
// zero-extended), and eight destination pixels come from the row plan's
// column map in one register; a 6-byte pixel is one 64-bit lane, a group
// two registers.
//
// Enlargements (Window): the eight pixels of a group lie within 8 pixels of
// its first one, so one vpermd of the 8 pixels from the group's base picks
// them, and the same offsets into the 8 pixels one on pick their partners.
// Shrinks to about 1.9 times (TwoWindows): 16 pixels from the base, two
// vpermd and a blend by the offset's bit 3; the halving without means
// (EverySecond) by a shufps of the even pixels. Shrinks to about 3.1 and
// 4.3 times (ThreeWindows, FourWindows): 24 or 32 pixels, three or four
// vpermd and blends by bits 3 and 4. Larger shrinks, and every
// shape of 6-byte pixels (Gather): each lane's pixel loaded alone, with its
// right-hand neighbour in the same load where a pixel may average, so a
// destination pixel costs one load, not a lane of vpgatherdd. The groups at the row's end load their pixels and
// partners alone, so nothing past the row is read.
//
// The driver of groups, outputs and streamed rows is the route's, shared
// with the AVX-512 level (pixel_lanes.inc); this file gives it the fetches.
#include <algorithm>
#include <cstring>

#include "vector_x86_256.h"
#include "cursor_walk.h"
#include "row_kernels.h"


#define KERNEL AVX2

namespace {

using avx2::floorMean;
using Fetch = PixelLanePlan::Fetch;
constexpr int kGroup = 8;

// Two registers: the groups of 6-byte pixels, pixels 0 to 3 and 4 to 7.
struct RegisterPair {
  __m256i low, high;
};

template <typename Sample>
KERNEL inline RegisterPair floorMean(RegisterPair a, RegisterPair b) {
  return {floorMean<Sample>(a.low, b.low), floorMean<Sample>(a.high, b.high)};
}

// The source pixel of lane k of a gather's group (bit 31 marks the lanes
// that average).
inline long long pixelOf(const uint32_t* lanes, int k) { return lanes[k] & 0x7FFFFFFFu; }

// Two 8-byte loads into one register's halves.
KERNEL inline __m128i twoQuads(const uint8_t* low, const uint8_t* high) {
  return _mm_castpd_si128(_mm_loadh_pd(
      _mm_castsi128_pd(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(low))),
      reinterpret_cast<const double*>(high)));
}

// The lanes that average, as a mask of their sign bits.
KERNEL inline __m256 averagingLanes(const int32_t* laneMap) {
  return _mm256_castsi256_ps(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(laneMap)));
}

KERNEL inline __m256i blendByLanes(__m256i taken, __m256i partners, __m256 lanes) {
  return _mm256_castps_si256(
      _mm256_blendv_ps(_mm256_castsi256_ps(taken), _mm256_castsi256_ps(partners), lanes));
}

// Pixels of kBytes bytes: eight of them as lanes, and in the form they are
// stored in (24 and 48 bytes with 8 more that the next group overwrites).
template <int kBytes>
struct PixelLanes;

template <int kRegisterBytes>
struct RegisterOf {
  using Type = __m256i;
};
template <>
struct RegisterOf<16> {
  using Type = __m128i;
};

// What the stored forms of one register have in common.
template <int kRegisterBytes>
struct OneRegister {
  using Stored = typename RegisterOf<kRegisterBytes>::Type;
  KERNEL static Stored load(const uint8_t* at) {
    if constexpr (kRegisterBytes == 32)
      return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
    else
      return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
  }
  KERNEL static void store(uint8_t* at, Stored pixels) {
    if constexpr (kRegisterBytes == 32)
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(at), pixels);
    else
      _mm_storeu_si128(reinterpret_cast<__m128i*>(at), pixels);
  }
};

// Lane k's source pixel in a gather's group.
template <int kBytes>
inline const uint8_t* lanePixel(const uint8_t* src, const uint32_t* lanes, int k) {
  return src + pixelOf(lanes, k) * kBytes;
}

template <>
struct PixelLanes<4> : OneRegister<32> {
  using Lanes = __m256i;
  KERNEL static __m256i window(const uint8_t* src, long long pixel) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + pixel * 4));
  }
  __attribute__((always_inline)) static uint32_t one(const uint8_t* src, long long pixel) {
    uint32_t value;
    std::memcpy(&value, src + pixel * 4, 4);
    return value;
  }
  // Each lane's pixel and the pixel after it, 8 bytes a load: the pairs of
  // lanes 0, 1 | 4, 5 in one register and 2, 3 | 6, 7 in the other, so that
  // the even and the odd 32-bit lanes of the two come out in order.
  KERNEL static void pairs(const uint8_t* src, const uint32_t* lanes, __m256i& taken,
                           __m256i& next) {
    pairsOf(twoQuads(lanePixel<4>(src, lanes, 0), lanePixel<4>(src, lanes, 1)),
            twoQuads(lanePixel<4>(src, lanes, 2), lanePixel<4>(src, lanes, 3)),
            twoQuads(lanePixel<4>(src, lanes, 4), lanePixel<4>(src, lanes, 5)),
            twoQuads(lanePixel<4>(src, lanes, 6), lanePixel<4>(src, lanes, 7)), taken, next);
  }
  KERNEL static void pairsOf(__m128i p01, __m128i p23, __m128i p45, __m128i p67, __m256i& taken,
                             __m256i& next) {
    const __m256 a =
        _mm256_castsi256_ps(_mm256_inserti128_si256(_mm256_castsi128_si256(p01), p45, 1));
    const __m256 b =
        _mm256_castsi256_ps(_mm256_inserti128_si256(_mm256_castsi128_si256(p23), p67, 1));
    taken = _mm256_castps_si256(_mm256_shuffle_ps(a, b, 0x88));
    next = _mm256_castps_si256(_mm256_shuffle_ps(a, b, 0xDD));
  }
  KERNEL static __m256i stored(__m256i lanes) { return lanes; }
};

template <>
struct PixelLanes<2> : OneRegister<16> {
  using Lanes = __m256i;
  KERNEL static __m256i window(const uint8_t* src, long long pixel) {
    return _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src + pixel * 2)));
  }
  __attribute__((always_inline)) static uint32_t one(const uint8_t* src, long long pixel) {
    uint16_t value;
    std::memcpy(&value, src + pixel * 2, 2);
    return value;
  }
  // Each lane's pixel and the pixel after it, in one 4-byte load.
  KERNEL static void pairs(const uint8_t* src, const uint32_t* lanes, __m256i& taken,
                           __m256i& next) {
    int both[8];
    for (int k = 0; k < 8; ++k) std::memcpy(&both[k], src + pixelOf(lanes, k) * 2, 4);
    const __m256i joined = _mm256_setr_epi32(both[0], both[1], both[2], both[3], both[4], both[5],
                                             both[6], both[7]);
    taken = _mm256_and_si256(joined, _mm256_set1_epi32(0xFFFF));
    next = _mm256_srli_epi32(joined, 16);
  }
  KERNEL static __m128i stored(__m256i lanes) {
    // The low halves, in order: packed within each 128-bit half, then joined.
    return _mm256_castsi256_si128(_mm256_permute4x64_epi64(_mm256_packus_epi32(lanes, lanes), 0x08));
  }
};

// The 24 bytes of eight 3-byte pixels, at the bottom of a register, from
// their 32-bit lanes.
KERNEL inline __m256i packThreeByteLanes(__m256i lanes) {
  const __m256i packed = _mm256_shuffle_epi8(
      lanes, _mm256_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1, 0, 1, 2, 4,
                              5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1));
  return _mm256_permutevar8x32_epi32(packed, _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 7, 7));
}

template <>
struct PixelLanes<3> : OneRegister<32> {
  using Lanes = __m256i;
  KERNEL static __m256i window(const uint8_t* src, long long pixel) {
    // Pixels 0 to 3 into the low half, 4 to 7 into the high, then each
    // pixel's three bytes into its lane.
    const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + pixel * 3));
    const __m256i halves =
        _mm256_permutevar8x32_epi32(bytes, _mm256_setr_epi32(0, 1, 2, 3, 3, 4, 5, 6));
    return _mm256_shuffle_epi8(
        halves, _mm256_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1, 0, 1, 2, -1,
                                 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1));
  }
  __attribute__((always_inline)) static uint32_t one(const uint8_t* src, long long pixel) {
    // Two loads joined in registers: a 3-byte copy into a 4-byte variable
    // would stall on store forwarding.
    const uint8_t* at = src + pixel * 3;
    uint16_t low;
    std::memcpy(&low, at, 2);
    return low | static_cast<uint32_t>(at[2]) << 16;
  }
  // As for 4-byte pixels, each pair's 6 bytes widened to two lanes.
  KERNEL static __m128i twoPairs(const uint8_t* src, const uint32_t* lanes, int k) {
    return _mm_shuffle_epi8(twoQuads(lanePixel<3>(src, lanes, k), lanePixel<3>(src, lanes, k + 1)),
                            _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 8, 9, 10, -1, 11, 12, 13, -1));
  }
  KERNEL static void pairs(const uint8_t* src, const uint32_t* lanes, __m256i& taken,
                           __m256i& next) {
    PixelLanes<4>::pairsOf(twoPairs(src, lanes, 0), twoPairs(src, lanes, 2),
                           twoPairs(src, lanes, 4), twoPairs(src, lanes, 6), taken, next);
  }
  KERNEL static __m256i stored(__m256i lanes) { return packThreeByteLanes(lanes); }
};

// 6-byte pixels (16-bit RGB): a pixel in a 64-bit lane, its top 2 bytes
// unused; pixels 0 to 3 in one register and 4 to 7 in the other. Stored:
// 24 bytes from each, the second's at 24, so 8 bytes past the 48 are
// written (and overwritten by the next group).
template <>
struct PixelLanes<6> {
  using Lanes = RegisterPair;
  using Stored = RegisterPair;
  KERNEL static RegisterPair load(const uint8_t* at) {
    return {_mm256_loadu_si256(reinterpret_cast<const __m256i*>(at)),
            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + 24))};
  }
  KERNEL static void store(uint8_t* at, RegisterPair pixels) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(at), pixels.low);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(at + 24), pixels.high);
  }
  __attribute__((always_inline)) static long long one(const uint8_t* src, long long pixel) {
    const uint8_t* at = src + pixel * 6;
    uint32_t low;
    uint16_t high;
    std::memcpy(&low, at, 4);
    std::memcpy(&high, at + 4, 2);
    return static_cast<long long>(low | static_cast<uint64_t>(high) << 32);
  }
  KERNEL static __m256i packed(__m256i lanes) {
    const __m256i bytes = _mm256_shuffle_epi8(
        lanes, _mm256_setr_epi8(0, 1, 2, 3, 4, 5, 8, 9, 10, 11, 12, 13, -1, -1, -1, -1, 0, 1, 2, 3,
                                4, 5, 8, 9, 10, 11, 12, 13, -1, -1, -1, -1));
    return _mm256_permutevar8x32_epi32(bytes, _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 7, 7));
  }
  KERNEL static RegisterPair stored(RegisterPair lanes) {
    return {packed(lanes.low), packed(lanes.high)};
  }
  // Pixels k and k + 4 of a group with their right-hand neighbours, 16
  // bytes a load, kept or averaged by the lanes' bits 31 (the 128-bit
  // halves' first lanes).
  template <typename Sample, bool kAverages>
  KERNEL static __m256i twoLanes(const uint8_t* src, const uint32_t* lanes, __m256 averaging,
                                 int k) {
    const __m256i both = _mm256_inserti128_si256(
        _mm256_castsi128_si256(
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(lanePixel<6>(src, lanes, k)))),
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(lanePixel<6>(src, lanes, k + 4))), 1);
    if constexpr (!kAverages) return both;
    const __m256i partners = blendByLanes(both, _mm256_srli_si256(both, 6), averaging);
    return floorMean<Sample>(both, partners);
  }
  template <typename Sample, bool kAverages>
  KERNEL static RegisterPair byPairs(const uint8_t* src, const int32_t* laneMap) {
    const auto* lanes = reinterpret_cast<const uint32_t*>(laneMap);
    // Lanes k and k + 4's bits 31 through their halves (vpshufd of dword k).
    const __m256i all = _mm256_castps_si256(averagingLanes(laneMap));
    const __m256i l04 = twoLanes<Sample, kAverages>(
        src, lanes, _mm256_castsi256_ps(_mm256_shuffle_epi32(all, 0x00)), 0);
    const __m256i l15 = twoLanes<Sample, kAverages>(
        src, lanes, _mm256_castsi256_ps(_mm256_shuffle_epi32(all, 0x55)), 1);
    const __m256i l26 = twoLanes<Sample, kAverages>(
        src, lanes, _mm256_castsi256_ps(_mm256_shuffle_epi32(all, 0xAA)), 2);
    const __m256i l37 = twoLanes<Sample, kAverages>(
        src, lanes, _mm256_castsi256_ps(_mm256_shuffle_epi32(all, 0xFF)), 3);
    const __m256i l0145 = _mm256_unpacklo_epi64(l04, l15);
    const __m256i l2367 = _mm256_unpacklo_epi64(l26, l37);
    return {_mm256_permute2x128_si256(l0145, l2367, 0x20),
            _mm256_permute2x128_si256(l0145, l2367, 0x31)};
  }
  template <typename Sample, bool kAverages>
  KERNEL static RegisterPair byLoads(const uint8_t* src, const int32_t* laneMap, long long base) {
    const auto* lanes = reinterpret_cast<const uint32_t*>(laneMap);
    long long p[8], q[8];
    for (int k = 0; k < 8; ++k) {
      const long long at = base + pixelOf(lanes, k);
      p[k] = one(src, at);
      if constexpr (kAverages) q[k] = one(src, at + (lanes[k] >> 31));
    }
    const RegisterPair taken{_mm256_setr_epi64x(p[0], p[1], p[2], p[3]),
                             _mm256_setr_epi64x(p[4], p[5], p[6], p[7])};
    if constexpr (!kAverages) return taken;
    return floorMean<Sample>(taken, RegisterPair{_mm256_setr_epi64x(q[0], q[1], q[2], q[3]),
                                                 _mm256_setr_epi64x(q[4], q[5], q[6], q[7])});
  }
};

// Bytes that a stored group writes or reads past its pixels.
template <int kBytes>
constexpr int kSlackBytes = kBytes == 3 || kBytes == 6 ? 8 : 0;
template <int kBytes>
constexpr int kGroupBytes = 8 * kBytes + kSlackBytes<kBytes>;

// A group's stored pixels from and to memory: all eight where kWhole, else
// the first `count`.
template <int kBytes, bool kWhole>
KERNEL inline typename PixelLanes<kBytes>::Stored loadGroup(const uint8_t* at, int count) {
  if (kWhole || (count == 8 && kSlackBytes<kBytes> == 0)) return PixelLanes<kBytes>::load(at);
  return avx2::loadInRow<PixelLanes<kBytes>, kGroupBytes<kBytes>>(at,
                                                                  std::ptrdiff_t{count} * kBytes);
}
template <int kBytes, bool kWhole>
KERNEL inline void storeGroup(uint8_t* at, int count, typename PixelLanes<kBytes>::Stored pixels) {
  if (kWhole || (count == 8 && kSlackBytes<kBytes> == 0))
    PixelLanes<kBytes>::store(at, pixels);
  else
    avx2::storeFirst<PixelLanes<kBytes>, kGroupBytes<kBytes>>(at, std::ptrdiff_t{count} * kBytes,
                                                              pixels);
}

KERNEL inline __m256i pickByLane(__m256i low, __m256i high, __m256i offsets) {
  // Bit 3 of an offset chooses the high window; vpermd reads bits 0 to 2.
  return _mm256_castps_si256(_mm256_blendv_ps(
      _mm256_castsi256_ps(_mm256_permutevar8x32_epi32(low, offsets)),
      _mm256_castsi256_ps(_mm256_permutevar8x32_epi32(high, offsets)),
      _mm256_castsi256_ps(_mm256_slli_epi32(offsets, 28))));
}

// Three or four windows 8 pixels apart: bits 0 to 2 of an offset pick the
// pixel within a window, bit 3 the odd window of a pair, bit 4 the pair.
template <int kWindows>
KERNEL inline __m256i pickByLane(const __m256i* windows, __m256i offsets) {
  const __m256i low = pickByLane(windows[0], windows[1], offsets);
  const __m256i high = kWindows == 4 ? pickByLane(windows[2], windows[3], offsets)
                                     : _mm256_permutevar8x32_epi32(windows[2], offsets);
  return _mm256_castps_si256(_mm256_blendv_ps(_mm256_castsi256_ps(low),
                                              _mm256_castsi256_ps(high),
                                              _mm256_castsi256_ps(_mm256_slli_epi32(offsets, 27))));
}

// The pixels of a group loaded one by one: lane k's pixel is base + its
// offset (its index for gathers, whose base is 0), its partner the next
// pixel where it averages.
template <typename Sample, int kBytes, bool kAverages>
KERNEL inline typename PixelLanes<kBytes>::Lanes groupByLoads(const uint8_t* src,
                                                              const int32_t* laneMap,
                                                              long long base) {
  if constexpr (kBytes == 6) {
    return PixelLanes<6>::byLoads<Sample, kAverages>(src, laneMap, base);
  } else {
    const uint32_t* lanes = reinterpret_cast<const uint32_t*>(laneMap);
    // Built in registers: eight stores and a wide load from the stack would
    // stall on store forwarding.
    int p[8], q[8];
    for (int k = 0; k < 8; ++k) {
      const long long at = base + pixelOf(lanes, k);
      p[k] = static_cast<int>(PixelLanes<kBytes>::one(src, at));
      if constexpr (kAverages)
        q[k] = static_cast<int>(PixelLanes<kBytes>::one(src, at + (lanes[k] >> 31)));
    }
    const __m256i taken = _mm256_setr_epi32(p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7]);
    if constexpr (!kAverages) return taken;
    return floorMean<Sample>(taken,
                             _mm256_setr_epi32(q[0], q[1], q[2], q[3], q[4], q[5], q[6], q[7]));
  }
}

// A gather's group whose loads of a pixel and its neighbour stay in the row:
// one load a lane.
template <typename Sample, int kBytes, bool kAverages>
KERNEL inline typename PixelLanes<kBytes>::Lanes groupByPairs(const uint8_t* src,
                                                              const int32_t* laneMap) {
  if constexpr (kBytes == 6) {
    return PixelLanes<6>::byPairs<Sample, kAverages>(src, laneMap);
  } else if constexpr (!kAverages) {
    return groupByLoads<Sample, kBytes, false>(src, laneMap, 0);
  } else {
    __m256i taken, next;
    PixelLanes<kBytes>::pairs(src, reinterpret_cast<const uint32_t*>(laneMap), taken, next);
    return floorMean<Sample>(taken, blendByLanes(taken, next, averagingLanes(laneMap)));
  }
}

// The eight scaled pixels of a group, as lanes: `laneMap` its lanes, `base`
// the pixel its windows start at; kWhole when its windows (or a gather's
// loads of pairs) lie wholly in the row.
template <typename Sample, int kBytes, Fetch kFetch, bool kAverages, bool kWhole>
KERNEL inline typename PixelLanes<kBytes>::Lanes scaledGroup(const uint8_t* src,
                                                             const int32_t* laneMap,
                                                             long long base) {
  using Pixels = PixelLanes<kBytes>;
  if constexpr (kFetch == Fetch::Gather) {
    if constexpr (kWhole) return groupByPairs<Sample, kBytes, kAverages>(src, laneMap);
    return groupByLoads<Sample, kBytes, kAverages>(src, laneMap, 0);
  } else if constexpr (!kWhole) {
    return groupByLoads<Sample, kBytes, kAverages>(src, laneMap, base);
  } else if constexpr (kFetch == Fetch::EverySecond) {
    const __m256 low = _mm256_castsi256_ps(Pixels::window(src, base));
    const __m256 high = _mm256_castsi256_ps(Pixels::window(src, base + 8));
    // The even pixels of each half, then the halves' quarters in order.
    return _mm256_permute4x64_epi64(_mm256_castps_si256(_mm256_shuffle_ps(low, high, 0x88)), 0xD8);
  } else {
    const __m256i lanes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(laneMap));
    if constexpr (kFetch == Fetch::Window) {
      const __m256i pixels = _mm256_permutevar8x32_epi32(Pixels::window(src, base), lanes);
      if constexpr (!kAverages) return pixels;
      const __m256i next = _mm256_permutevar8x32_epi32(Pixels::window(src, base + 1), lanes);
      // Bit 31 marks the lanes that average.
      const __m256i partners = _mm256_castps_si256(_mm256_blendv_ps(
          _mm256_castsi256_ps(pixels), _mm256_castsi256_ps(next), _mm256_castsi256_ps(lanes)));
      return floorMean<Sample>(pixels, partners);
    } else if constexpr (kFetch == Fetch::ThreeWindows ||
                         kFetch == Fetch::FourWindows) {
      constexpr int kWindows = kFetch == Fetch::ThreeWindows ? 3 : 4;
      __m256i windows[kWindows];
      for (int w = 0; w < kWindows; ++w) windows[w] = Pixels::window(src, base + 8 * w);
      const __m256i pixels = pickByLane<kWindows>(windows, lanes);
      if constexpr (!kAverages) return pixels;
      const __m256i partners =
          pickByLane<kWindows>(windows, _mm256_sub_epi32(lanes, _mm256_srai_epi32(lanes, 31)));
      return floorMean<Sample>(pixels, partners);
    } else {
      const __m256i low = Pixels::window(src, base);
      const __m256i high = Pixels::window(src, base + 8);
      const __m256i pixels = pickByLane(low, high, lanes);
      if constexpr (!kAverages) return pixels;
      // The partner's offset is one more where bit 31 is set.
      const __m256i partners =
          pickByLane(low, high, _mm256_sub_epi32(lanes, _mm256_srai_epi32(lanes, 31)));
      return floorMean<Sample>(pixels, partners);
    }
  }
}

// A whole group of 2-byte pixels from the 16 at `base`: one vpermd gives
// each 128-bit half the 4 dwords its pixels and partners lie in, one pshufb
// its 4 pixels and then their 4 partners, which a byte shift lines up for
// the mean.
template <typename Sample, bool kAverages>
KERNEL inline __m128i wordsGroup(const uint8_t* src, const PixelLanePlan& map, int g,
                                 long long base) {
  const std::size_t at = static_cast<std::size_t>(g);
  const __m256i window = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + base * 2));
  const __m256i halves = _mm256_permutevar8x32_epi32(
      window, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(&map.wordDwords[at * 8])));
  const __m256i both = _mm256_shuffle_epi8(
      halves, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(&map.wordBytes[at * 32])));
  __m256i pixels = both;
  if constexpr (kAverages) pixels = floorMean<Sample>(both, _mm256_srli_si256(both, 8));
  return _mm256_castsi256_si128(_mm256_permute4x64_epi64(pixels, 0x08));
}

// A group's scaled pixels in their stored form (the driver's hook).
template <typename Sample, int kBytes, Fetch kFetch, bool kAverages, bool kWhole, bool>
KERNEL inline typename PixelLanes<kBytes>::Stored storedGroup(const uint8_t* src,
                                                              const PixelLanePlan& map,
                                                              const int32_t* laneMap, int g,
                                                              long long base, long long) {
  if constexpr (kFetch == Fetch::Words && kWhole)
    return wordsGroup<Sample, kAverages>(src, map, g, base);
  else
    return PixelLanes<kBytes>::stored(
        scaledGroup<Sample, kBytes, kFetch, kAverages, kWhole>(src, laneMap, base));
}

// Groups g and g + 1 of an exact doubling, from the 8 pixels at `at` (the
// base of group g) and the 8 one on: the pixels and their means with the
// next, interleaved.
template <typename Sample, int kBytes>
KERNEL inline void doubledGroups(const uint8_t* at, typename PixelLanes<kBytes>::Stored& low,
                                 typename PixelLanes<kBytes>::Stored& high) {
  if constexpr (kBytes == 4) {
    const __m256i pixels = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
    const __m256i next = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + 4));
    const __m256i means = floorMean<Sample>(pixels, next);
    const __m256i first = _mm256_unpacklo_epi32(pixels, means);
    const __m256i second = _mm256_unpackhi_epi32(pixels, means);
    low = _mm256_permute2x128_si256(first, second, 0x20);
    high = _mm256_permute2x128_si256(first, second, 0x31);
  } else {
    const __m128i pixels = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 2));
    const __m128i means = floorMean<Sample>(pixels, next);
    low = _mm_unpacklo_epi16(pixels, means);
    high = _mm_unpackhi_epi16(pixels, means);
  }
}

template <int kBytes>
using Stored = typename PixelLanes<kBytes>::Stored;

template <int kBytes, Fetch kFetch>
constexpr bool kHasFetch = kBytes == 6 ? kFetch == Fetch::Gather
                           : kFetch == Fetch::Words ? kBytes == 2
                           : kFetch == Fetch::Doubling ? kBytes == 2 || kBytes == 4
                                                       : true;
constexpr bool kHasPartnersInWindow = false;

KERNEL inline void streamGroup(uint8_t* at, __m256i pixels) {
  _mm256_stream_si256(reinterpret_cast<__m256i*>(at), pixels);
}

}  // namespace

#define LANES_TARGET AVX2
#define LANES_NAME(name) name##Avx2
#include "pixel_lanes.inc"

INSTANTIATE_LANES(uint8_t, 2)
INSTANTIATE_LANES(uint8_t, 3)
INSTANTIATE_LANES(uint8_t, 4)
INSTANTIATE_LANES(uint16_t, 1)
INSTANTIATE_LANES(uint16_t, 2)
INSTANTIATE_LANES(uint16_t, 3)
INSTANTIATE_STREAMED_LANES(uint8_t, 4)
INSTANTIATE_STREAMED_LANES(uint16_t, 2)
