// The kernels of WebAssembly with the SIMD proposal (wasm-simd128), where
// the engine has validated SIMD modules, over the layer of
// vector_wasm_simd128.inc: the Shuffles route (shuffle_groups.inc) and the
// PixelCursors route, whose cursor groups (pixel_cursors.inc) take the
// Shuffles route's picks over the bytes of their pixels, beside kernels of
// this level alone: swizzles and neighbour loads by the column maps of
// planPixelSwizzles, word loads for strong shrinks, and halvings.
#include "row_kernels.h"

#include <algorithm>

#include <wasm_simd128.h>

namespace {

#define VECTOR_FN inline
#include "vector_wasm_simd128.inc"
#include "shuffle_groups.inc"

// The PixelCursors route's groups (pixel_cursors.inc): eight destination
// pixels of kPixel bytes (2 to 4) in two halves of four, each half from a
// 32-byte window that starts at its first pixel. A swizzle spreads each
// pixel's offset in its window, and its partner's, to the pixel's bytes,
// and scaleGroup picks them from the window.
template <int kPixel>
struct PixelGroup {
  static constexpr int kWindowPixels = 32 / kPixel;

  // Whether any four consecutive pixels and their partners fit the window.
  static bool fits(const RowPlan& plan) {
    const long long widest = (3LL * plan.srcWidth + plan.dstWidth - 1) / plan.dstWidth + 1;
    return widest < kWindowPixels;
  }

  // The window's byte of every destination byte: offset x kPixel + byte.
  static v128_t byteIndices(v128_t pixelOffsets) {
    const v128_t scaled = wasm_i32x4_mul(pixelOffsets, wasm_i32x4_splat(kPixel));
    v128_t spread;
    if constexpr (kPixel == 4)
      spread = wasm_i8x16_shuffle(scaled, scaled, 0, 0, 0, 0, 4, 4, 4, 4, 8, 8, 8, 8, 12, 12, 12, 12);
    else if constexpr (kPixel == 3)
      spread = wasm_i8x16_shuffle(scaled, scaled, 0, 0, 0, 4, 4, 4, 8, 8, 8, 12, 12, 12, 0, 0, 0, 0);
    else
      spread = wasm_i8x16_shuffle(scaled, scaled, 0, 0, 4, 4, 8, 8, 12, 12, 0, 0, 0, 0, 0, 0, 0, 0);
    const v128_t bytes = kPixel == 4   ? wasm_i8x16_const(0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3)
                         : kPixel == 3 ? wasm_i8x16_const(0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 0, 0, 0)
                                       : wasm_i8x16_const(0, 1, 0, 1, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0);
    return wasm_i8x16_add(spread, bytes);
  }

  explicit PixelGroup(const RowPlan& plan)
      : rowBytes(static_cast<long long>(plan.srcWidth) * kPixel) {}

  bool scale(uint8_t* dst, const uint8_t* src, const CursorLanes::L& positions,
             const CursorLanes::L& partners) const {
    const int bases[2] = {wasm_i32x4_extract_lane(positions.v[0], 0),
                          wasm_i32x4_extract_lane(positions.v[1], 0)};
    // Both windows inside the row.
    if (static_cast<long long>(bases[1]) * kPixel + 32 > rowBytes) return false;
    for (int v = 0; v < 2; ++v) {
      const v128_t base = wasm_i32x4_splat(bases[v]);
      const v128_t pixels =
          scaleGroup<32>(src + static_cast<std::ptrdiff_t>(bases[v]) * kPixel,
                         byteIndices(wasm_i32x4_sub(positions.v[v], base)),
                         byteIndices(wasm_i32x4_sub(partners.v[v], base)));
      store<4 * kPixel>(dst + 4 * v * kPixel, pixels);
    }
    return true;
  }

  const long long rowBytes;
};

#include "pixel_cursors.inc"

// Four pixels of kPixel bytes (3 or 4) from the four words of `pixels`:
// those of 3 bytes packed to the first 12 bytes.
template <int kPixel>
inline v128_t packWords(v128_t pixels) {
  if constexpr (kPixel == 4)
    return pixels;
  else
    return wasm_i8x16_shuffle(pixels, pixels, 0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, 0, 0, 0, 0);
}

template <int kPixel>
inline void storeWords(uint8_t* out, v128_t pixels) {
  store<4 * kPixel>(out, packWords<kPixel>(pixels));
}

// The first kBytes (16, 12 or 8) at `at`, the rest 0: only a group's own
// bytes, as the row may end after them.
template <int kBytes>
inline v128_t loadFirst(const uint8_t* at) {
  if constexpr (kBytes == 16) {
    return wasm_v128_load(at);
  } else {
    const v128_t low = wasm_v128_load64_zero(at);
    if constexpr (kBytes == 12) return wasm_v128_load32_lane(at + 8, low, 2);
    return low;
  }
}

// Pixels of 4 bytes, or of 3 read as the 4-byte words that hold them, for
// rows that no window fits (strong shrinks): kWalkers interleaved cursors
// load each pixel's word and its partner's (the same word where it does
// not average) into the lanes of two vectors, one floor mean for the four,
// one store (of the 12 bytes of four 3-byte pixels). Within columnsOf<PixelCursorPlan>(plan).body
// every word lies inside the row. What takes it: rows that the neighbour
// map leaves out (rows wider than 65536 pixels, rows too short for one
// group).
template <int kPixel, bool kPair>
RowCursor scaleRowWords(uint8_t* dst, uint8_t* below, const uint8_t* src, const uint8_t* srcBelow,
                        const RowPlan& plan, int* done) {
  static_assert(kWalkers == 4, "one vector of four words a step");
  const int end = kPixel == 4 ? plan.steps.bodyLength : columnsOf<PixelCursorPlan>(plan).body;
  const int covered = end - end % kWalkers;
  const int threshold = plan.steps.threshold;
  const int carryAt = plan.dstWidth - plan.walkerFraction;
  const std::ptrdiff_t whole = plan.walkerWhole;
  // The row below's pixels lie this far from the row's.
  const std::ptrdiff_t down = kPair ? srcBelow - src : 0;
  RowCursor lanes[kWalkers];
  std::copy(plan.walkerStarts, plan.walkerStarts + kWalkers, lanes);
  // The words (and partners) of four pixels, of the row and the row below.
  auto load = [](const uint8_t* const (&at)[kWalkers], std::ptrdiff_t by) {
    v128_t lanesOf = wasm_i32x4_splat(0);
    lanesOf = wasm_v128_load32_lane(at[0] + by, lanesOf, 0);
    lanesOf = wasm_v128_load32_lane(at[1] + by, lanesOf, 1);
    lanesOf = wasm_v128_load32_lane(at[2] + by, lanesOf, 2);
    lanesOf = wasm_v128_load32_lane(at[3] + by, lanesOf, 3);
    return lanesOf;
  };
  for (int i = 0; i < covered; i += kWalkers) {
    const uint8_t* at[kWalkers];
    const uint8_t* partner[kWalkers];
    for (int lane = 0; lane < kWalkers; ++lane) {
      RowCursor& cursor = lanes[lane];
      at[lane] = src + cursor.position * kPixel;
      partner[lane] = at[lane] + (cursor.fraction >= threshold) * kPixel;
      cursor.position += whole;
      if (cursor.fraction >= carryAt) {
        cursor.fraction -= carryAt;
        ++cursor.position;
      } else {
        cursor.fraction += plan.walkerFraction;
      }
    }
    v128_t row = load(at, 0);
    row = floorMean(row, load(partner, 0));
    const std::ptrdiff_t offset = static_cast<std::ptrdiff_t>(i) * kPixel;
    if constexpr (kPair) {
      v128_t rowBelow = load(at, down);
      rowBelow = floorMean(rowBelow, load(partner, down));
      storeWords<kPixel>(below + offset, rowBelow);
      row = floorMean(row, rowBelow);
    }
    storeWords<kPixel>(dst + offset, row);
  }
  *done = covered;
  return lanes[0];
}

// Shrinks by a whole factor of 3- and 4-byte pixels: destination pixel i
// is source pixel i x wholeStep, never averaged, so the four words of a
// step lie a fixed stride apart and no cursor is kept; with kPair the row
// below from the same places, and the mean of the two rows. As in
// scaleRowWords, within columnsOf<PixelCursorPlan>(plan).body every word lies inside the row.
template <int kPixel, bool kPair>
RowCursor pickPixelWords(uint8_t* dst, uint8_t* below, const uint8_t* src, const uint8_t* srcBelow,
                         const RowPlan& plan, int* done) {
  const int end = kPixel == 4 ? plan.steps.bodyLength : columnsOf<PixelCursorPlan>(plan).body;
  const int covered = end - end % 4;
  const std::ptrdiff_t stride = plan.steps.wholeStep * kPixel;
  const std::ptrdiff_t down = kPair ? srcBelow - src : 0;
  auto load = [stride](const uint8_t* at) {
    v128_t words = wasm_v128_load32_zero(at);
    words = wasm_v128_load32_lane(at + stride, words, 1);
    words = wasm_v128_load32_lane(at + 2 * stride, words, 2);
    return wasm_v128_load32_lane(at + 3 * stride, words, 3);
  };
  const uint8_t* at = src;
  const std::ptrdiff_t outEnd = static_cast<std::ptrdiff_t>(covered) * kPixel;
  for (std::ptrdiff_t out = 0; out < outEnd; out += 4 * kPixel, at += 4 * stride) {
    v128_t row = load(at);
    if constexpr (kPair) {
      const v128_t rowBelow = load(at + down);
      storeWords<kPixel>(below + out, rowBelow);
      row = floorMean(row, rowBelow);
    }
    storeWords<kPixel>(dst + out, row);
  }
  *done = covered;
  return {static_cast<std::ptrdiff_t>(covered) * plan.steps.wholeStep, 0};
}

template <int kPixel, bool kPair>
RowCursor scaleRowWordsFor(uint8_t* dst, uint8_t* below, const uint8_t* src,
                           const uint8_t* srcBelow, const RowPlan& plan, int* done) {
  // A whole factor never averages: the fraction stays 0, below the threshold.
  if (plan.steps.fractionStep == 0 && plan.steps.threshold > 0)
    return pickPixelWords<kPixel, kPair>(dst, below, src, srcBelow, plan, done);
  return scaleRowWords<kPixel, kPair>(dst, below, src, srcBelow, plan, done);
}

// Four destination pixels of kPixel bytes (3 or 4) from the column map of
// planPixelSwizzles (neighbourGroups): each source pixel loaded with the
// pixel after it as one 8-byte lane, the pixels and their neighbours parted
// by two shuffles, and the mean taken where the map's mask says so.
template <int kPixel>
inline v128_t neighbourPixels(const uint8_t* row, const int32_t* offsets, v128_t mask) {
  v128_t a = wasm_v128_load64_zero(row + offsets[0]);
  a = wasm_v128_load64_lane(row + offsets[1], a, 1);
  v128_t b = wasm_v128_load64_zero(row + offsets[2]);
  b = wasm_v128_load64_lane(row + offsets[3], b, 1);
  // The pixels and their neighbours as 32-bit lanes (of 3-byte pixels
  // the low three bytes): word shuffles, which engines make one
  // instruction, where byte shuffles of two vectors take several.
  const v128_t kept =
      wasm_i8x16_shuffle(a, b, 0, 1, 2, 3, 8, 9, 10, 11, 16, 17, 18, 19, 24, 25, 26, 27);
  v128_t next;
  if constexpr (kPixel == 4) {
    next = wasm_i8x16_shuffle(a, b, 4, 5, 6, 7, 12, 13, 14, 15, 20, 21, 22, 23, 28, 29, 30, 31);
  } else {
    const v128_t aNext = wasm_u64x2_shr(a, 24), bNext = wasm_u64x2_shr(b, 24);
    next = wasm_i8x16_shuffle(aNext, bNext, 0, 1, 2, 3, 8, 9, 10, 11, 16, 17, 18, 19, 24, 25, 26,
                              27);
  }
  // floorMean(kept, the neighbour where the mask is set, else kept), the
  // difference masked once: the partner is kept ^ differs, and the bit
  // that the rounding mean adds is differs' low bit.
  const v128_t differs = wasm_v128_and(wasm_v128_xor(kept, next), mask);
  return wasm_i8x16_sub(wasm_u8x16_avgr(kept, wasm_v128_xor(kept, differs)),
                        wasm_v128_and(differs, wasm_i8x16_splat(1)));
}

// Strong shrinks of 3- and 4-byte pixels by neighbourPixels, four
// destination pixels a step; with kPair the row below too, from the same
// offsets, and the mean of the two rows, in one pass; with kInto the row
// (the row below of a mean) into `dst` and its floor mean with the scaled
// row `upper` into `mean`, in one pass.
template <int kPixel, bool kPair, bool kInto = false>
RowCursor scaleRowNeighbours(uint8_t* dst, uint8_t* below, const uint8_t* src,
                             const uint8_t* srcBelow, const RowPlan& plan, int* done,
                             uint8_t* mean = nullptr, const uint8_t* upper = nullptr) {
  const PixelSwizzlePlan& map = columnsOf<PixelCursorPlan>(plan).swizzles;
  const int groups = map.neighbourGroups;  // kept in a local: the stores may alias the map
  const int32_t* at = map.bases.data();
  const int32_t* const end = at + 8 * groups;
  constexpr int kStep = 4 * kPixel;  // bytes of a group's pixels
  uint8_t* out = dst;
  uint8_t* outBelow = below;
  auto group = [&](int k) {
    const v128_t mask = wasm_v128_load(at + 8 * k + 4);
    v128_t row = neighbourPixels<kPixel>(src, at + 8 * k, mask);
    if constexpr (kPair) {
      const v128_t rowBelow = neighbourPixels<kPixel>(srcBelow, at + 8 * k, mask);
      storeWords<kPixel>(outBelow + kStep * k, rowBelow);
      row = floorMean(row, rowBelow);
    }
    const v128_t packed = packWords<kPixel>(row);
    store<kStep>(out + kStep * k, packed);
    if constexpr (kInto) {
      const std::ptrdiff_t offset = out - dst + kStep * k;
      store<kStep>(mean + offset, floorMean(loadFirst<kStep>(upper + offset), packed));
    }
  };
  // Four groups a turn: the engine checks the stack once a turn.
  for (; end - at >= 32; at += 32, out += 4 * kStep, outBelow += kPair ? 4 * kStep : 0) {
    group(0);
    group(1);
    group(2);
    group(3);
  }
  for (; at != end; at += 8, out += kStep, outBelow += kPair ? kStep : 0) group(0);
  *done = 4 * groups;
  return map.after;
}

// Two destination rows of a plane shrunk by two or more in height in one
// pass of neighbourPixels, each the scaled row `first[k]` or, with
// kMean<k>, the mean of the scaled rows `first[k]` and `second[k]`, which
// no other destination row needs: the map's offsets and masks are loaded
// once for both, and the rows' loads overlap (most of the time in large
// planes goes to waiting for the source rows).
template <int kPixel, bool kMean0, bool kMean1>
RowCursor scaleTwoRowsNeighbours(uint8_t* const (&out)[2], const uint8_t* const (&first)[2],
                                 const uint8_t* const (&second)[2], const RowPlan& plan,
                                 int* done) {
  const PixelSwizzlePlan& map = columnsOf<PixelCursorPlan>(plan).swizzles;
  const int groups = map.neighbourGroups;  // kept in a local: the stores may alias the map
  const int32_t* at = map.bases.data();
  const int32_t* const end = at + 8 * groups;
  constexpr int kStep = 4 * kPixel;  // bytes of a group's pixels
  const uint8_t* const a0 = first[0];
  const uint8_t* const b0 = second[0];
  const uint8_t* const a1 = first[1];
  const uint8_t* const b1 = second[1];
  uint8_t* out0 = out[0];
  uint8_t* out1 = out[1];
  auto group = [&](int k) {
    const int32_t* const offsets = at + 8 * k;
    const v128_t mask = wasm_v128_load(offsets + 4);
    v128_t row0 = neighbourPixels<kPixel>(a0, offsets, mask);
    if constexpr (kMean0) row0 = floorMean(row0, neighbourPixels<kPixel>(b0, offsets, mask));
    v128_t row1 = neighbourPixels<kPixel>(a1, offsets, mask);
    if constexpr (kMean1) row1 = floorMean(row1, neighbourPixels<kPixel>(b1, offsets, mask));
    storeWords<kPixel>(out0 + kStep * k, row0);
    storeWords<kPixel>(out1 + kStep * k, row1);
  };
  // Two groups a turn: the engine checks the stack once a turn (four, as
  // in the loops of one row, measured no faster for twice the code).
  for (; end - at >= 16; at += 16, out0 += 2 * kStep, out1 += 2 * kStep) {
    group(0);
    group(1);
  }
  for (; at != end; at += 8, out0 += kStep, out1 += kStep) group(0);
  *done = 4 * groups;
  return map.after;
}

// Enlargements, and shrinks to no less than three quarters of 2- and 3-byte
// pixels, by the column map of planPixelSwizzles: four destination pixels
// of kPixel bytes (2 to 4) a step from a 16-byte window and the floor
// means of its pixels with the next ones (the window one pixel on), picked
// by one swizzle of each. With kInto the scaled row goes to `dst` and its
// floor mean with the scaled row `upper` to `mean`, in the same pass.
template <int kPixel, bool kInto>
RowCursor scaleRowSwizzles(uint8_t* dst, const uint8_t* src, uint8_t* mean, const uint8_t* upper,
                           const RowPlan& plan, int* done) {
  const PixelSwizzlePlan& map = columnsOf<PixelCursorPlan>(plan).swizzles;
  const v128_t sixteen = wasm_i8x16_splat(16);
  const int32_t* bases = map.bases.data();
  const uint8_t* indices = map.indices.data();
  constexpr int kPixels = 4;
  constexpr int kBytes = kPixel * kPixels;
  static_assert(kBytes == 16 || kBytes == 12 || kBytes == 8, "a group is 16, 12 or 8 bytes");
  const int groups = map.groups;  // kept in a local: the stores may alias the map
  auto group = [&](int g) {
    const uint8_t* window = src + bases[g];
    const v128_t pixels = wasm_v128_load(window);
    const v128_t means = floorMean(pixels, wasm_v128_load(window + kPixel));
    const v128_t picks = wasm_v128_load(indices + 16 * g);
    // Places of 16 on fall out of the first swizzle, those below 16 out of the second.
    const v128_t out = wasm_v128_or(wasm_i8x16_swizzle(pixels, picks),
                                    wasm_i8x16_swizzle(means, wasm_i8x16_sub(picks, sixteen)));
    const std::ptrdiff_t at = static_cast<std::ptrdiff_t>(kBytes) * g;
    store<kBytes>(dst + at, out);
    if constexpr (kInto) store<kBytes>(mean + at, floorMean(loadFirst<kBytes>(upper + at), out));
  };
  // Four groups a turn: the engine checks the stack once a turn.
  int g = 0;
  for (; g + 4 <= groups; g += 4) {
    group(g);
    group(g + 1);
    group(g + 2);
    group(g + 3);
  }
  for (; g < groups; ++g) group(g);
  *done = kPixels * groups;
  return map.after;
}

// Halving pixels of kPixel bytes (2 to 4), never averaging: the even
// pixels of 8, four destination pixels a step, picked by one shuffle from
// one or two 16-byte loads that lie inside the row.
template <int kPixel>
RowCursor halvePixels(uint8_t* dst, const uint8_t* src, const RowPlan& plan, int* done) {
  const long long rowBytes = static_cast<long long>(plan.srcWidth) * kPixel;
  const int body = plan.steps.bodyLength;
  int i = 0;
  for (; i + 4 <= body && (2LL * i) * kPixel + 32 <= rowBytes; i += 4) {
    const uint8_t* from = src + static_cast<std::ptrdiff_t>(2 * i) * kPixel;
    uint8_t* to = dst + static_cast<std::ptrdiff_t>(i) * kPixel;
    const v128_t low = wasm_v128_load(from), high = wasm_v128_load(from + 16);
    v128_t picked;
    if constexpr (kPixel == 4)
      picked = wasm_i8x16_shuffle(low, high, 0, 1, 2, 3, 8, 9, 10, 11, 16, 17, 18, 19, 24, 25, 26, 27);
    else if constexpr (kPixel == 3)
      picked = wasm_i8x16_shuffle(low, high, 0, 1, 2, 6, 7, 8, 12, 13, 14, 18, 19, 20, 0, 0, 0, 0);
    else
      picked = wasm_i8x16_shuffle(low, high, 0, 1, 4, 5, 8, 9, 12, 13, 0, 0, 0, 0, 0, 0, 0, 0);
    store<4 * kPixel>(to, picked);
  }
  *done = i;
  return {2 * static_cast<std::ptrdiff_t>(i), 0};
}

// A halving, never averaging: halvePixels takes the row alone.
bool halves(const RowPlan& plan) {
  const BresenhamSteps& steps = plan.steps;
  return steps.wholeStep == 2 && steps.fractionStep == 0 && steps.threshold > 0;
}

}  // namespace

template <int kChannels>
RowCursor scaleRowPixelsWasm(uint8_t* dst, const uint8_t* src, const RowPlan& plan, int* done) {
  if (halves(plan)) return halvePixels<kChannels>(dst, src, plan, done);
  if (columnsOf<PixelCursorPlan>(plan).swizzles.groups > 0)
    return scaleRowSwizzles<kChannels, false>(dst, src, nullptr, nullptr, plan, done);
  if constexpr (kChannels >= 3)
    if (columnsOf<PixelCursorPlan>(plan).swizzles.neighbourGroups > 0)
      return scaleRowNeighbours<kChannels, false>(dst, nullptr, src, nullptr, plan, done);
  if (PixelGroup<kChannels>::fits(plan)) return pixelCursorGroups<kChannels>(dst, src, plan, done);
  if constexpr (kChannels >= 3)
    return scaleRowWordsFor<kChannels, false>(dst, nullptr, src, nullptr, plan, done);
  *done = 0;
  return {0, 0};
}

template <int kChannels>
RowCursor scaleRowPairPixelsWasm(uint8_t* scan, uint8_t* ahead, const uint8_t* src,
                                 const uint8_t* srcBelow, const RowPlan& plan, int* done) {
  *done = 0;
  const bool halving = halves(plan);
  if constexpr (kChannels >= 3) {
    if (!halving && columnsOf<PixelCursorPlan>(plan).swizzles.neighbourGroups > 0)
      return scaleRowNeighbours<kChannels, true>(scan, ahead, src, srcBelow, plan, done);
    if (!halving && columnsOf<PixelCursorPlan>(plan).swizzles.groups == 0 && !PixelGroup<kChannels>::fits(plan))
      return scaleRowWordsFor<kChannels, true>(scan, ahead, src, srcBelow, plan, done);
  }
  return {0, 0};
}

template <int kChannels>
RowCursor scaleBelowAndAverageIntoPixelsWasm(uint8_t* out, uint8_t* lower, const uint8_t* upper,
                                             const uint8_t* srcBelow, const RowPlan& plan,
                                             int* done) {
  *done = 0;
  const bool halving = halves(plan);
  if (!halving && columnsOf<PixelCursorPlan>(plan).swizzles.groups > 0)
    return scaleRowSwizzles<kChannels, true>(lower, srcBelow, out, upper, plan, done);
  if constexpr (kChannels >= 3) {
    if (!halving && columnsOf<PixelCursorPlan>(plan).swizzles.neighbourGroups > 0)
      return scaleRowNeighbours<kChannels, false, true>(lower, nullptr, srcBelow, nullptr, plan,
                                                        done, out, upper);
  }
  return {0, 0};
}

template <int kChannels>
RowCursor scaleTwoRowsPixelsWasm(uint8_t* const (&out)[2], const uint8_t* const (&first)[2],
                                 const uint8_t* const (&second)[2], const RowPlan& plan,
                                 int* done) {
  *done = 0;
  if constexpr (kChannels >= 3) {
    if (twoRowsPixelsWasmFit(plan)) {
      if (second[0] != nullptr && second[1] != nullptr)
        return scaleTwoRowsNeighbours<kChannels, true, true>(out, first, second, plan, done);
      if (second[0] != nullptr)
        return scaleTwoRowsNeighbours<kChannels, true, false>(out, first, second, plan, done);
      if (second[1] != nullptr) {
        // The rows are independent: the mean first, one kernel for both orders.
        uint8_t* const swappedOut[2] = {out[1], out[0]};
        const uint8_t* const swappedFirst[2] = {first[1], first[0]};
        const uint8_t* const swappedSecond[2] = {second[1], nullptr};
        return scaleTwoRowsNeighbours<kChannels, true, false>(swappedOut, swappedFirst,
                                                              swappedSecond, plan, done);
      }
      return scaleTwoRowsNeighbours<kChannels, false, false>(out, first, second, plan, done);
    }
  }
  return {0, 0};
}

const RouteKernels kShufflesWasmSimd128 = {scaleRowShuffles, scaleRowPairShuffles};

int pickEverySecondWasm(uint8_t* dst, const uint8_t* src, int count) {
  int i = 0;
  for (; i + 16 <= count; i += 16) {
    const v128_t first = wasm_v128_load(src + 2 * i);
    const v128_t second = wasm_v128_load(src + 2 * i + 16);
    wasm_v128_store(dst + i, wasm_i8x16_shuffle(first, second, 0, 2, 4, 6, 8, 10, 12, 14, 16, 18,
                                                20, 22, 24, 26, 28, 30));
  }
  return i;
}


template RowCursor scaleRowPixelsWasm<2>(uint8_t*, const uint8_t*, const RowPlan&, int*);
template RowCursor scaleRowPixelsWasm<3>(uint8_t*, const uint8_t*, const RowPlan&, int*);
template RowCursor scaleRowPixelsWasm<4>(uint8_t*, const uint8_t*, const RowPlan&, int*);
template RowCursor scaleRowPairPixelsWasm<2>(uint8_t*, uint8_t*, const uint8_t*, const uint8_t*,
                                             const RowPlan&, int*);
template RowCursor scaleRowPairPixelsWasm<3>(uint8_t*, uint8_t*, const uint8_t*, const uint8_t*,
                                             const RowPlan&, int*);
template RowCursor scaleRowPairPixelsWasm<4>(uint8_t*, uint8_t*, const uint8_t*, const uint8_t*,
                                             const RowPlan&, int*);
template RowCursor scaleBelowAndAverageIntoPixelsWasm<2>(uint8_t*, uint8_t*, const uint8_t*,
                                                         const uint8_t*, const RowPlan&, int*);
template RowCursor scaleBelowAndAverageIntoPixelsWasm<3>(uint8_t*, uint8_t*, const uint8_t*,
                                                         const uint8_t*, const RowPlan&, int*);
template RowCursor scaleBelowAndAverageIntoPixelsWasm<4>(uint8_t*, uint8_t*, const uint8_t*,
                                                         const uint8_t*, const RowPlan&, int*);
template RowCursor scaleTwoRowsPixelsWasm<3>(uint8_t* const (&)[2], const uint8_t* const (&)[2],
                                             const uint8_t* const (&)[2], const RowPlan&, int*);
template RowCursor scaleTwoRowsPixelsWasm<4>(uint8_t* const (&)[2], const uint8_t* const (&)[2],
                                             const uint8_t* const (&)[2], const RowPlan&, int*);
