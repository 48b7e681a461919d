/*
 * Decides by which route a row of pixels is scaled and which kernels do it. The knowledge sits in
 * one ordered table whose rows pair a SIMD level and a pixel class with a predicate on the row's
 * geometry. chooseRoute scans it downwards and takes the first row that holds, so the order of
 * rows ranks the routes, and closing rows that fit every level catch the rest. A second, smaller
 * table picks the kernels for averaging rows by level alone, in the same first-match way. All of
 * it is constant data, with no state kept between calls.
 */
#include "route_table.h"

#include <iterator>

namespace {

using G = RowGeometry;

bool always(const G&) { return true; }
bool equalWidths(const G& g) { return g.srcWidth == g.dstWidth; }
// maybe_unused, here and below, because the table rows that use these predicates exist only in
// some builds; elsewhere the compiler would warn of an unused function.
[[maybe_unused]] bool shrink(const G& g) { return g.srcWidth > g.dstWidth; }
// A shrink by a whole factor, which never averages.
bool wholeFactor(const G& g) { return g.steps.fractionStep == 0 && g.steps.threshold > 0; }
// A destination of one sample at midFactor 0.5 gets threshold 0, where even fraction 0 averages.
// wholeFactor then fails, so 2 to 1 is not a halving here.
[[maybe_unused]] bool halving(const G& g) { return wholeFactor(g) && g.steps.wholeStep == 2; }
// Cursors in 16-bit lanes, as NEON, wasm-simd128 and RVV keep them.
bool narrow(const G& g) { return g.srcWidth < (1 << 15) - 256 && g.dstWidth < (1 << 15); }
[[maybe_unused]] bool wideWholeFactor(const G& g) { return !narrow(g) && wholeFactor(g); }
// Holds from 32,512 source or 32,768 destination samples, so a source row slightly under 2^15 is
// wide already.
[[maybe_unused]] bool wide(const G& g) { return !narrow(g); }
[[maybe_unused]] bool shuffleFits(const G& g) { return g.shuffleGroup > 0; }

// The window of 64 bytes that Permute picks 64 samples from holds any
// enlargement's.
[[maybe_unused]] bool permuteFits(const G& g) {
  // The furthest that the last of 64 samples can lie from the window's start, rounded up for a
  // start that has a fraction. 100 to 200 gives (6300 + 199) / 200 = 32; 99 to 100 gives 63, so
  // that row goes on to later predicates. The LL keeps the product in 64 bits.
  const long long widestOffset = ((64 - 1LL) * g.srcWidth + g.dstWidth - 1) / g.dstWidth;
  // An offset of at most 62 leaves byte 63 for the blend partner of the last sample.
  return g.srcWidth < g.dstWidth && widestOffset <= 64 - 2;
}
// Halving by packing even bytes beats compressing them.
[[maybe_unused]] bool shrinkButHalving(const G& g) { return shrink(g) && !halving(g); }
// Beyond x2 a shuffle group's window holds few samples, and beyond x12 a
// chunk few more than one: shuffles of whole chunks in between.
[[maybe_unused]] bool chunkShrink(const G& g) {
  // Exactly x2 is left to the halving rows, while x12 is included. Whole factors in between count
  // too: 900 to 300 takes this route at AVX2, as its row stands above the one for whole factors.
  return g.srcWidth > 2LL * g.dstWidth && g.srcWidth <= 12LL * g.dstWidth && g.srcWidth >= 31;
}
[[maybe_unused]] bool windowEnlargement(const G& g) {
  // The length test is on the body, not the row: 16 to 33 samples has a tail of 33 / 32 + 1 = 2,
  // so a body of 31, and fails.
  return g.shuffleGroup == 16 && g.shuffleWindow == 16 && g.srcWidth >= 16 &&
         g.steps.bodyLength >= 32;
}

// Pixels in 32-bit lanes (2 to 4 bytes; 6-byte ones in 64-bit lanes).
[[maybe_unused]] bool lanePixels(const G& g) {
  return ((g.pixelBytes >= 2 && g.pixelBytes <= 4) || g.pixelBytes == 6) &&
         g.srcWidth < (1 << 28) && g.dstWidth < (1 << 28);
}
// At the AVX-512 level the lanes where they measured faster than its byte
// maps: 4-byte pixels but in shrinks by less than x2; 2-, 3- and 6-byte
// pixels in shrinks by x2 and more.
[[maybe_unused]] bool lanePixelsAvx512(const G& g) {
  // For example, 300 to 200 is mild and leaves 4-byte pixels to the byte maps; 400 to 200 is not.
  const bool mildShrink = g.srcWidth > g.dstWidth && g.srcWidth < 2LL * g.dstWidth;
  return lanePixels(g) &&
         (g.pixelBytes == 4 ? !mildShrink : g.srcWidth >= 2LL * g.dstWidth);
}
// Byte positions that fit 32-bit lanes.
[[maybe_unused]] bool byteMapsFit(const G& g) {
  // Products are taken in 64 bits before the comparison: 400,000,000 pixels of 6 bytes make
  // 2,400,000,000 bytes, which an int could not hold, and such a row ends at Walkers.
  constexpr long long kByteLimit = (1LL << 31) - 256;
  return static_cast<long long>(g.srcWidth) * g.pixelBytes < kByteLimit &&
         static_cast<long long>(g.dstWidth) * g.pixelBytes < kByteLimit;
}
[[maybe_unused]] bool byteMapsShrink(const G& g) { return byteMapsFit(g) && shrink(g); }
// Equal widths pass as well, but in a search from the top the copy row has taken them by then.
[[maybe_unused]] bool byteMapsEnlargement(const G& g) { return byteMapsFit(g) && !shrink(g); }
[[maybe_unused]] bool pixelCursorsFit(const G& g) {
  return g.sampleBytes == 1 && g.srcWidth < (1 << 28) && g.dstWidth < (1 << 29);
}

// Halvings with no tail, whose whole row a halving loop writes; at AVX2
// rows of 32 and more, at SSSE3 of 16 and more.
[[maybe_unused]] bool halvingWithoutTail(const G& g) { return halving(g) && g.steps.tailLength == 0; }
// 64 to 32 is the shortest row accepted; 62 to 31 falls to the plain halvings row and its 16-byte
// loop.
[[maybe_unused]] bool longHalvingWithoutTail(const G& g) {
  return halvingWithoutTail(g) && g.steps.bodyLength >= 32;
}
[[maybe_unused]] bool halvingOf16WithoutTail(const G& g) {
  return halvingWithoutTail(g) && g.steps.bodyLength >= 16;
}
// 4-byte pixels whose groups of 16 fit a fetch of their own (see
// planPixelLanes).
[[maybe_unused]] bool wideLanePixels(const G& g) { return lanePixelsAvx512(g) && g.pixelBytes == 4; }

#if SCALER_HAS_X86
const RouteKernels kPermuteAvx512 = {scaleRowPermute, scaleRowPairPermute};
// The count of samples made is dropped, so this suits only rows that the loop writes whole. The
// table therefore offers it only behind halvingWithoutTail.
void halveRowAvx512(uint8_t* dst, const uint8_t* src, const RowPlan& plan) {
  pickEverySecondAvx512(dst, src, plan.steps.bodyLength);
}
// Members are filled by position, so the nulls hold the places of the row and row-pair kernels
// that kPermuteAvx512 sets.
const RouteKernels kHalvingAvx512 = {nullptr, nullptr, pickEverySecondAvx512, halveRowAvx512,
                                     halveRowsAvx512};
const RouteKernels kPicksAvx512 = {nullptr, nullptr, pickEverySecondAvx512};
const RouteKernels kHalvingAvx2 = {nullptr, nullptr, pickEverySecondAvx2, halveRowAvx2,
                                   halveRowsAvx2};
// Rows of fewer than 32 samples take the 16-byte loop.
const RouteKernels kPicksAvx2 = {nullptr, nullptr, [](uint8_t* dst, const uint8_t* src, int count) {
                                   // A count above 0 is returned as it is, even if short of
                                   // `count`; the 16-byte loop is a replacement, not a finisher.
                                   const int done = pickEverySecondAvx2(dst, src, count);
                                   return done > 0 ? done : pickEverySecondSse2(dst, src, count);
                                 }};
const RouteKernels kHalvingSsse3 = {nullptr, nullptr, pickEverySecondSse2, halveRowSse2,
                                    halveRowsSse2};
const RouteKernels kPicksSsse3 = {nullptr, nullptr, pickEverySecondSse2};
#endif
#if SCALER_HAS_WASM_SIMD128
const RouteKernels kHalvingWasmSimd128 = {nullptr, nullptr, pickEverySecondWasm};
const RouteKernels kPixelCursorsWasmSimd128 = {nullptr, nullptr, nullptr,
                                              nullptr, nullptr, planPixelSwizzles};
#endif

using P = PixelClass;
using R = RowRoute;
using L = SimdLevel;

// constexpr lets kRoutes read these entries in a constant initialiser.
constexpr RouteRow kCopy[] = {
    {kEveryLevel, P::Samples8, equalWidths, "equal widths", R::Copy, nullptr},
    {kEveryLevel, P::Pixels, equalWidths, "equal widths", R::Copy, nullptr},
};

// Put a narrow condition above any broader one it overlaps. Copies lead because equal widths
// usually pass wholeFactor too; halving precedes wholeFactor; wideWholeFactor precedes wide, which
// would send those rows to Walkers; and wide precedes shuffleFits, so that the shuffles of those
// levels get only 16-bit cursors.
const RouteRow kRoutes[] = {
    kCopy[0],
    kCopy[1],
#if SCALER_HAS_NEON
    {L::Neon, P::Samples8, halving, "halvings", R::PickEveryNth, &kHalvingNeon},
    {L::Neon, P::Samples8, wideWholeFactor, "rows of 2^15 and more, whole factors",
     R::PickEveryNth, nullptr},
    {L::Neon, P::Samples8, wide, "rows of 2^15 and more", R::Walkers, nullptr},
    {L::Neon, P::Samples8, wholeFactor, "whole factors", R::PickEveryNth, nullptr},
    {L::Neon, P::Samples8, shuffleFits, "a group fits a window", R::Shuffles, &kShufflesNeon},
#endif
#if SCALER_HAS_WASM_SIMD128
    {L::WasmSimd128, P::Samples8, halving, "halvings", R::PickEveryNth, &kHalvingWasmSimd128},
    {L::WasmSimd128, P::Samples8, wideWholeFactor, "rows of 2^15 and more, whole factors",
     R::PickEveryNth, nullptr},
    {L::WasmSimd128, P::Samples8, wide, "rows of 2^15 and more", R::Walkers, nullptr},
    {L::WasmSimd128, P::Samples8, wholeFactor, "whole factors", R::PickEveryNth, nullptr},
    {L::WasmSimd128, P::Samples8, shuffleFits, "a group fits a window", R::Shuffles,
     &kShufflesWasmSimd128},
    {L::WasmSimd128, P::Pixels, pixelCursorsFit, "of 8-bit samples", R::PixelCursors,
     &kPixelCursorsWasmSimd128},
#endif
#if SCALER_HAS_RVV
    {L::Rvv, P::Samples8, halving, "halvings", R::PickEveryNth, &kHalvingRvv},
    {L::Rvv, P::Samples8, wideWholeFactor, "rows of 2^15 and more, whole factors",
     R::PickEveryNth, nullptr},
    {L::Rvv, P::Samples8, wide, "rows of 2^15 and more", R::Walkers, nullptr},
    {L::Rvv, P::Samples8, wholeFactor, "whole factors", R::PickEveryNth, nullptr},
    {L::Rvv, P::Samples8, shuffleFits, "a group fits a window", R::Shuffles, &kShufflesRvv},
#endif
#if SCALER_HAS_X86
    {L::Avx512, P::Samples8, shrinkButHalving, "shrinks but halvings", R::Compress, nullptr},
    {L::Avx512, P::Samples8, permuteFits, "enlargements", R::Permute, &kPermuteAvx512},
    {L::Avx512, P::Samples8, halvingWithoutTail, "halvings without a tail", R::PickEveryNth,
     &kHalvingAvx512},
    {L::Avx512, P::Samples8, halving, "halvings", R::PickEveryNth, &kPicksAvx512},
    {L::Avx512, P::Samples8, wholeFactor, "whole factors", R::PickEveryNth, nullptr},
    {L::Avx512, P::Samples8, shuffleFits, "a group fits a window", R::Shuffles, &kShufflesAvx2},
    {L::Avx512, P::Pixels, wideLanePixels,
     "4-byte pixels but in mild shrinks, where groups of 16 fit a fetch", R::WideLanes, nullptr},
    {L::Avx512, P::Pixels, lanePixelsAvx512,
     "4-byte pixels but in shrinks by less than x2; 2-, 3- and 6-byte ones in shrinks by x2 and "
     "more",
     R::Lanes, nullptr},
    {L::Avx512, P::Pixels, byteMapsShrink, "shrinks", R::Compress, nullptr},
    {L::Avx512, P::Pixels, byteMapsEnlargement, "enlargements", R::Permute, nullptr},
    {L::Avx2, P::Samples8, chunkShrink, "shrinks by x2 to x12", R::ChunkShuffles, nullptr},
    {L::Avx2, P::Samples8, longHalvingWithoutTail, "halvings of rows of 32 and more, no tail",
     R::PickEveryNth, &kHalvingAvx2},
    {L::Avx2, P::Samples8, halving, "halvings", R::PickEveryNth, &kPicksAvx2},
    {L::Avx2, P::Samples8, wholeFactor, "whole factors", R::PickEveryNth, nullptr},
    {L::Avx2, P::Samples8, windowEnlargement, "16 samples fit 16 bytes, rows of 32 and more",
     R::WindowShuffles, nullptr},
    {L::Avx2, P::Samples8, shuffleFits, "a group fits a window", R::Shuffles, &kShufflesAvx2},
    {L::Avx2, P::Pixels, lanePixels, "pixels of 2 to 4 or 6 bytes", R::Lanes, nullptr},
    {L::Ssse3, P::Samples8, halvingOf16WithoutTail, "halvings of rows of 16 and more, no tail",
     R::PickEveryNth, &kHalvingSsse3},
    {L::Ssse3, P::Samples8, halving, "halvings", R::PickEveryNth, &kPicksSsse3},
    {L::Ssse3, P::Samples8, wholeFactor, "whole factors", R::PickEveryNth, nullptr},
    {L::Ssse3, P::Samples8, shuffleFits, "a group fits a window", R::Shuffles, &kShufflesSsse3},
#endif
    {kEveryLevel, P::Samples8, wholeFactor, "whole factors", R::PickEveryNth, nullptr},
    {kEveryLevel, P::Samples8, always, "any other", R::Walkers, nullptr},
    {kEveryLevel, P::Pixels, always, "any other", R::Walkers, nullptr},
};

}  // namespace

// `rows` is written unconditionally and must not be null. The count varies with the levels built
// in.
const RouteRow* routeTable(int* rows) {
  *rows = static_cast<int>(std::size(kRoutes));
  return kRoutes;
}

// `after` resumes the search below a row returned earlier. At AVX-512, 900 to 300 samples first
// gives Compress; passing that row back usually gives PickEveryNth.
const RouteRow& chooseRoute(SimdLevel level, const RowGeometry& geometry, const RouteRow* after) {
  const PixelClass pixels = geometry.pixelBytes == 1 ? PixelClass::Samples8 : PixelClass::Pixels;
  // `after` must be the address of a row in this table, not of a copy, and must stand above the
  // closing row of the same pixel class, since nothing below that one matches.
  const RouteRow* row = after == nullptr ? std::begin(kRoutes) : after + 1;
  for (; row != std::end(kRoutes); ++row)
    if ((row->level == level || row->level == kEveryLevel) && row->pixels == pixels &&
        row->holds(geometry))
      return *row;
  return kRoutes[std::size(kRoutes) - 1];  // unreachable: the last rows always hold
}

namespace {

struct MeanRow {
  SimdLevel level;
  const MeanKernels* kernels;
};

// The row for every level must stay last, or it would hide those after it.
const MeanRow kMeans[] = {
#if SCALER_HAS_X86
    {L::Avx512, &kMeansAvx512},
    {L::Avx2, &kMeansAvx2},
    {L::Ssse3, &kMeansSsse3},
#endif
    {kEveryLevel, &kMeansPortable},
};

}  // namespace

// Levels without a row of their own, such as NEON, get the portable kernels.
const MeanKernels& meanKernelsFor(SimdLevel level) {
  for (const MeanRow& row : kMeans)
    if (row.level == level || row.level == kEveryLevel) return *row.kernels;
  return kMeansPortable;
}

const char* rowRouteName(RowRoute route) {
  // Without a default case, compilers can warn when a new route has no name here.
  switch (route) {
    case RowRoute::Copy: return "Copy";
    case RowRoute::PickEveryNth: return "PickEveryNth";
    case RowRoute::Shuffles: return "Shuffles";
    case RowRoute::ChunkShuffles: return "ChunkShuffles";
    case RowRoute::WindowShuffles: return "WindowShuffles";
    case RowRoute::Compress: return "Compress";
    case RowRoute::Permute: return "Permute";
    case RowRoute::PixelCursors: return "PixelCursors";
    case RowRoute::Lanes: return "Lanes";
    case RowRoute::WideLanes: return "WideLanes";
    case RowRoute::Walkers: return "Walkers";
  }
  return "unknown";
}
