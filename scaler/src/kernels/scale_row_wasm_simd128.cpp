// The Shuffles route of the fast row kernel for WebAssembly with the SIMD
// proposal (wasm-simd128), where the engine has validated SIMD modules.
//
// As on x86 (shuffle_groups.inc) and aarch64: a group of 16 (or 8, or 4)
// consecutive destination samples whose source samples, and the samples
// after them, lie within a window of 16 (or 32) bytes comes from one or
// two 16-byte loads, i8x16.swizzle picking bytes at offsets that cursors
// kept in 16-bit lanes give; the same byte when not averaging, since
// averagePixels(a, a) == a. A swizzle gives 0 for any offset of 16 or
// more, so a 32-byte window is the OR of two swizzles. Pixels of 2 to 4
// bytes take the same picks over their bytes (PixelGroups).
#include "row_kernels.h"

#include <algorithm>
#include <cstring>

#include <wasm_simd128.h>

namespace {

#define VECTOR_FN inline
#include "vector_wasm_simd128.inc"
#include "shuffle_groups.inc"

// Pixels of kPixel bytes (2 to 4), the PixelCursors route's cursors: eight
// destination pixels a step, in two groups of four, each group from a
// 32-byte window that starts at its first pixel. The cursors, in 32-bit
// lanes, give each pixel's offset in its window and its blend partner's
// (one pixel on where it averages); a swizzle spreads them to the pixel's
// bytes, two more pick the bytes from the window.
template <int kPixel>
struct PixelGroups {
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

  static void store(uint8_t* dst, v128_t pixels) {
    if constexpr (kPixel == 4) {
      wasm_v128_store(dst, pixels);
    } else {
      const uint64_t eight = wasm_i64x2_extract_lane(pixels, 0);
      std::memcpy(dst, &eight, sizeof eight);
      if constexpr (kPixel == 3) {
        const uint32_t four = static_cast<uint32_t>(wasm_i32x4_extract_lane(pixels, 2));
        std::memcpy(dst + 8, &four, sizeof four);
      }
    }
  }

  static RowCursor scale(uint8_t* dst, const uint8_t* src, const RowPlan& plan, int* done) {
    *done = 0;
    if (!fits(plan)) return {0, 0};
    v128_t positions[2], fractions[2];
    for (int v = 0; v < 2; ++v) {
      positions[v] = wasm_v128_load(columnsOf<PixelCursorPlan>(plan).positions + 4 * v);
      fractions[v] = wasm_v128_load(columnsOf<PixelCursorPlan>(plan).fractions + 4 * v);
    }
    const v128_t lastBelowThreshold =
        wasm_i32x4_splat(std::min(plan.steps.threshold, plan.dstWidth) - 1);
    const v128_t lastBelowCarry = wasm_i32x4_splat(plan.dstWidth - columnsOf<PixelCursorPlan>(plan).groupFraction - 1);
    const v128_t width = wasm_i32x4_splat(plan.dstWidth);
    const v128_t groupWhole = wasm_i32x4_splat(columnsOf<PixelCursorPlan>(plan).groupWhole);
    const v128_t groupFraction = wasm_i32x4_splat(columnsOf<PixelCursorPlan>(plan).groupFraction);
    const v128_t sixteen = wasm_i8x16_splat(16);
    int i = 0;
    for (; i + 8 <= plan.steps.bodyLength; i += 8) {
      const int bases[2] = {wasm_i32x4_extract_lane(positions[0], 0),
                            wasm_i32x4_extract_lane(positions[1], 0)};
      // Both 32-byte loads inside the row.
      if (static_cast<long long>(bases[1]) * kPixel + 32 > static_cast<long long>(plan.srcWidth) * kPixel)
        break;
      for (int v = 0; v < 2; ++v) {
        const v128_t offsets = wasm_i32x4_sub(positions[v], wasm_i32x4_splat(bases[v]));
        const v128_t partners =
            wasm_i32x4_sub(offsets, wasm_i32x4_gt(fractions[v], lastBelowThreshold));
        const uint8_t* window = src + static_cast<std::ptrdiff_t>(bases[v]) * kPixel;
        const v128_t low = wasm_v128_load(window), high = wasm_v128_load(window + 16);
        auto pick = [&](v128_t indices) {
          return wasm_v128_or(wasm_i8x16_swizzle(low, indices),
                              wasm_i8x16_swizzle(high, wasm_i8x16_sub(indices, sixteen)));
        };
        store(dst + static_cast<std::ptrdiff_t>(i + 4 * v) * kPixel,
              floorMean(pick(byteIndices(offsets)), pick(byteIndices(partners))));
      }
      for (int v = 0; v < 2; ++v) {
        const v128_t carry = wasm_i32x4_gt(fractions[v], lastBelowCarry);
        fractions[v] = wasm_i32x4_add(fractions[v],
                                      wasm_i32x4_sub(groupFraction, wasm_v128_and(carry, width)));
        positions[v] = wasm_i32x4_sub(wasm_i32x4_add(positions[v], groupWhole), carry);
      }
    }
    *done = i;
    return {wasm_i32x4_extract_lane(positions[0], 0), wasm_i32x4_extract_lane(fractions[0], 0)};
  }
};

// Four pixels of kPixel bytes (3 or 4) from the four words of `pixels`:
// the 12 bytes of 3-byte ones packed and stored once.
template <int kPixel>
inline void storeWords(uint8_t* out, v128_t pixels) {
  if constexpr (kPixel == 4) {
    wasm_v128_store(out, pixels);
  } else {
    const v128_t packed =
        wasm_i8x16_shuffle(pixels, pixels, 0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, 0, 0, 0, 0);
    wasm_v128_store64_lane(out, packed, 0);
    wasm_v128_store32_lane(out + 8, packed, 2);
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
struct NeighbourPixels {
  static constexpr int kStep = 4 * kPixel;  // bytes of a group's pixels

  static v128_t of(const uint8_t* row, const int32_t* offsets, v128_t mask) {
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

  // Four pixels of 3 bytes packed to the vector's first 12 bytes.
  static v128_t pack(v128_t pixels) {
    if constexpr (kPixel == 4)
      return pixels;
    else
      return wasm_i8x16_shuffle(pixels, pixels, 0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, 0, 0, 0, 0);
  }

  static void store(uint8_t* out, v128_t packed) {
    if constexpr (kPixel == 4) {
      wasm_v128_store(out, packed);
    } else {
      wasm_v128_store64_lane(out, packed, 0);
      wasm_v128_store32_lane(out + 8, packed, 2);
    }
  }

  // Only the group's own bytes: the row may end after them.
  static v128_t load(const uint8_t* at) {
    if constexpr (kPixel == 4)
      return wasm_v128_load(at);
    else
      return wasm_v128_load32_lane(at + 8, wasm_v128_load64_zero(at), 2);
  }
};

// Strong shrinks of 3- and 4-byte pixels by NeighbourPixels, four
// destination pixels a step; with kPair the row below too, from the same
// offsets, and the mean of the two rows, in one pass; with kInto the row
// (the row below of a mean) into `dst` and its floor mean with the scaled
// row `upper` into `mean`, in one pass.
template <int kPixel, bool kPair, bool kInto = false>
RowCursor scaleRowNeighbours(uint8_t* dst, uint8_t* below, const uint8_t* src,
                             const uint8_t* srcBelow, const RowPlan& plan, int* done,
                             uint8_t* mean = nullptr, const uint8_t* upper = nullptr) {
  using Pixels = NeighbourPixels<kPixel>;
  const PixelSwizzlePlan& map = columnsOf<PixelCursorPlan>(plan).swizzles;
  const int groups = map.neighbourGroups;  // kept in a local: the stores may alias the map
  const int32_t* at = map.bases.data();
  const int32_t* const end = at + 8 * groups;
  constexpr int kStep = Pixels::kStep;
  uint8_t* out = dst;
  uint8_t* outBelow = below;
  auto group = [&](int k) {
    const v128_t mask = wasm_v128_load(at + 8 * k + 4);
    v128_t row = Pixels::of(src, at + 8 * k, mask);
    if constexpr (kPair) {
      const v128_t rowBelow = Pixels::of(srcBelow, at + 8 * k, mask);
      Pixels::store(outBelow + kStep * k, Pixels::pack(rowBelow));
      row = floorMean(row, rowBelow);
    }
    const v128_t packed = Pixels::pack(row);
    Pixels::store(out + kStep * k, packed);
    if constexpr (kInto) {
      const std::ptrdiff_t offset = out - dst + kStep * k;
      Pixels::store(mean + offset, floorMean(Pixels::load(upper + offset), packed));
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
// pass of NeighbourPixels, each the scaled row `first[k]` or, with
// kMean<k>, the mean of the scaled rows `first[k]` and `second[k]`, which
// no other destination row needs: the map's offsets and masks are loaded
// once for both, and the rows' loads overlap (most of the time in large
// planes goes to waiting for the source rows).
template <int kPixel, bool kMean0, bool kMean1>
RowCursor scaleTwoRowsNeighbours(uint8_t* const (&out)[2], const uint8_t* const (&first)[2],
                                 const uint8_t* const (&second)[2], const RowPlan& plan,
                                 int* done) {
  using Pixels = NeighbourPixels<kPixel>;
  const PixelSwizzlePlan& map = columnsOf<PixelCursorPlan>(plan).swizzles;
  const int groups = map.neighbourGroups;  // kept in a local: the stores may alias the map
  const int32_t* at = map.bases.data();
  const int32_t* const end = at + 8 * groups;
  constexpr int kStep = Pixels::kStep;
  const uint8_t* const a0 = first[0];
  const uint8_t* const b0 = second[0];
  const uint8_t* const a1 = first[1];
  const uint8_t* const b1 = second[1];
  uint8_t* out0 = out[0];
  uint8_t* out1 = out[1];
  auto group = [&](int k) {
    const int32_t* const offsets = at + 8 * k;
    const v128_t mask = wasm_v128_load(offsets + 4);
    v128_t row0 = Pixels::of(a0, offsets, mask);
    if constexpr (kMean0) row0 = floorMean(row0, Pixels::of(b0, offsets, mask));
    v128_t row1 = Pixels::of(a1, offsets, mask);
    if constexpr (kMean1) row1 = floorMean(row1, Pixels::of(b1, offsets, mask));
    Pixels::store(out0 + kStep * k, Pixels::pack(row0));
    Pixels::store(out1 + kStep * k, Pixels::pack(row1));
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
  auto store = [](uint8_t* at, v128_t pixels) {
    if constexpr (kBytes == 16) {
      wasm_v128_store(at, pixels);
    } else {
      wasm_v128_store64_lane(at, pixels, 0);
      if constexpr (kBytes == 12) wasm_v128_store32_lane(at + 8, pixels, 2);
    }
  };
  // Only the group's own bytes: the row may end after them.
  auto load = [](const uint8_t* at) {
    if constexpr (kBytes == 16) {
      return wasm_v128_load(at);
    } else {
      const v128_t low = wasm_v128_load64_zero(at);
      if constexpr (kBytes == 12) return wasm_v128_load32_lane(at + 8, low, 2);
      return low;
    }
  };
  auto group = [&](int g) {
    const uint8_t* window = src + bases[g];
    const v128_t pixels = wasm_v128_load(window);
    const v128_t means = floorMean(pixels, wasm_v128_load(window + kPixel));
    const v128_t picks = wasm_v128_load(indices + 16 * g);
    // Places of 16 on fall out of the first swizzle, those below 16 out of the second.
    const v128_t out = wasm_v128_or(wasm_i8x16_swizzle(pixels, picks),
                                    wasm_i8x16_swizzle(means, wasm_i8x16_sub(picks, sixteen)));
    const std::ptrdiff_t at = static_cast<std::ptrdiff_t>(kBytes) * g;
    store(dst + at, out);
    if constexpr (kInto) store(mean + at, floorMean(load(upper + at), out));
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
    if constexpr (kPixel == 4) {
      wasm_v128_store(to, wasm_i8x16_shuffle(low, high, 0, 1, 2, 3, 8, 9, 10, 11, 16, 17, 18, 19,
                                             24, 25, 26, 27));
    } else if constexpr (kPixel == 3) {
      const v128_t picked = wasm_i8x16_shuffle(low, high, 0, 1, 2, 6, 7, 8, 12, 13, 14, 18, 19, 20,
                                               0, 0, 0, 0);
      wasm_v128_store64_lane(to, picked, 0);
      wasm_v128_store32_lane(to + 8, picked, 2);
    } else {
      const v128_t picked = wasm_i8x16_shuffle(low, high, 0, 1, 4, 5, 8, 9, 12, 13, 0, 0, 0, 0, 0,
                                               0, 0, 0);
      wasm_v128_store64_lane(to, picked, 0);
    }
  }
  *done = i;
  return {2 * static_cast<std::ptrdiff_t>(i), 0};
}

}  // namespace

template <int kChannels>
RowCursor scaleRowPixelsWasm(uint8_t* dst, const uint8_t* src, const RowPlan& plan, int* done) {
  const BresenhamSteps& steps = plan.steps;
  if (steps.wholeStep == 2 && steps.fractionStep == 0 && steps.threshold > 0)
    return halvePixels<kChannels>(dst, src, plan, done);
  if (columnsOf<PixelCursorPlan>(plan).swizzles.groups > 0)
    return scaleRowSwizzles<kChannels, false>(dst, src, nullptr, nullptr, plan, done);
  if constexpr (kChannels >= 3) {
    if (columnsOf<PixelCursorPlan>(plan).swizzles.neighbourGroups > 0)
      return scaleRowNeighbours<kChannels, false>(dst, nullptr, src, nullptr, plan, done);
    if (!PixelGroups<kChannels>::fits(plan))
      return scaleRowWordsFor<kChannels, false>(dst, nullptr, src, nullptr, plan, done);
  }
  return PixelGroups<kChannels>::scale(dst, src, plan, done);
}

template <int kChannels>
RowCursor scaleRowPairPixelsWasm(uint8_t* scan, uint8_t* ahead, const uint8_t* src,
                                 const uint8_t* srcBelow, const RowPlan& plan, int* done) {
  *done = 0;
  const BresenhamSteps& steps = plan.steps;
  const bool halving = steps.wholeStep == 2 && steps.fractionStep == 0 && steps.threshold > 0;
  if constexpr (kChannels >= 3) {
    if (!halving && columnsOf<PixelCursorPlan>(plan).swizzles.neighbourGroups > 0)
      return scaleRowNeighbours<kChannels, true>(scan, ahead, src, srcBelow, plan, done);
    if (!halving && columnsOf<PixelCursorPlan>(plan).swizzles.groups == 0 && !PixelGroups<kChannels>::fits(plan))
      return scaleRowWordsFor<kChannels, true>(scan, ahead, src, srcBelow, plan, done);
  }
  return {0, 0};
}

template <int kChannels>
RowCursor scaleBelowAndAverageIntoPixelsWasm(uint8_t* out, uint8_t* lower, const uint8_t* upper,
                                             const uint8_t* srcBelow, const RowPlan& plan,
                                             int* done) {
  *done = 0;
  const BresenhamSteps& steps = plan.steps;
  const bool halving = steps.wholeStep == 2 && steps.fractionStep == 0 && steps.threshold > 0;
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
