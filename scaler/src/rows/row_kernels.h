// Row kernels called by the plane walker. Each scaling kernel writes exactly
// plan.dstWidth pixels of plan.channels interleaved samples and reads only
// the plan.srcWidth pixels of its source row.
//
// The reference kernels are the plain walk, one per sample type, and are
// kept as the definition of the output; every other kernel must match them
// bit for bit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <variant>
#include <vector>

#include "bresenham_steps.h"
#include "levels.h"
#include "simd_level.h"

// The byte maps of the AVX-512 level for pixels of pixelBytes bytes (1, a
// single sample, to 8), worked out once per plane and sized to the row.
// Compress: for each 64-byte chunk of the source row, the bytes of the
// pixels that destination pixels take, and of those that they average with
// the next pixel. Permute: for each 64 bytes of the destination body, the
// byte its source window (64 bytes for single samples, 128 for pixels)
// starts at, each byte's offset in the window, and the bytes that average.
struct ByteMapPlan {
  int pixelBytes = 0;
  int chunks = 0;
  std::vector<uint64_t> pickMasks;
  std::vector<uint64_t> blendMasks;  // by chunk (Compress) or by group (Permute)
  int groups = 0;
  std::vector<int32_t> groupBases;
  std::vector<uint8_t> groupOffsets;  // 64 per group
  RowCursor after{0, 0};  // Permute of single samples: the cursor after the body
};

// The column map of pixels of 2 to 4 bytes as 32-bit lanes (and of 6-byte
// ones as 64-bit lanes, by gathers alone), worked out once per
// plane: for each group of G destination pixels (8, or 16 for 4-byte
// pixels at the AVX-512 level), the source pixel its windows start at, and
// per lane the source pixel (its offset in the windows, or its index in
// the row for gathers) with bit 31 set where the pixel averages with the
// next. A window is G pixels.
struct PixelLanePlan {
  enum class Fetch {
    Window,      // offsets up to G - 1: G pixels from `base`, partners from `base + 1`
    TwoWindows,  // offsets and partners up to 2 G - 1: 2 G pixels from `base`
    EverySecond,  // the even pixels of 2 G from `base`, never averaged
    Gather,      // any shrink: each lane's pixel and partner loaded alone
    Doubling,    // exact x2 of 2- and 4-byte pixels: G pixels and their means
                 // with the next, interleaved
    Words,       // shrinks of 2-byte pixels to about 1.9 times: 16 pixels from
                 // `base` by one vpermd and one pshufb of pixels and partners
    ThreeWindows,  // offsets and partners up to 3 G - 1: 3 G pixels from `base`
    FourWindows,   // offsets and partners up to 4 G - 1: 4 G pixels from `base`
  };
  Fetch fetch = Fetch::Window;
  bool averages = false;  // whether any pixel averages
  int groupPixels = 8;    // G
  bool partnersInWindow = false;  // Window: every partner too within G - 1
  int groups = 0;         // the last one may be partial
  int fullLoadGroups = 0;  // groups whose windows (a gather's pixels and the
                           // pixels after them) lie wholly in the row
  std::vector<int32_t> bases;
  std::vector<int32_t> lanes;  // G per group
  // Words: per group, the window's dwords for each 128-bit half (8), and
  // the bytes of those that make its 4 pixels, then their partners (32).
  std::vector<int32_t> wordDwords;
  std::vector<int8_t> wordBytes;
};

// The column map of 8-bit pixels of 2 to 4 bytes at the wasm-simd128 level
// in enlargements and mild shrinks, worked out once per plane: for each
// group of four destination pixels, the source byte its 16-byte window
// starts at, and each destination byte's place in the window, 16 on where
// it takes the pixel's mean with the next one. Only groups whose windows
// (and the window one pixel on) lie in the row; the cursor after them.
struct PixelSwizzlePlan {
  int groups = 0;
  std::vector<int32_t> bases;
  std::vector<uint8_t> indices;  // 16 per group
  RowCursor after{0, 0};
  // Strong shrinks of 3- and 4-byte pixels and mild ones of 4-byte pixels
  // instead (groups 0): groups of four destination pixels, each read with
  // the pixel after it by one 8-byte load; `bases` holds 8 words a group,
  // the four pixels' source bytes, then their masks, all ones on the bytes
  // of pixels that take the mean with the next one (one pointer for both:
  // the engine runs short of registers in the loops of two rows).
  int neighbourGroups = 0;
};

// How the fast kernels make a row; the route table chooses it once per
// plane from the level, the pixels and the widths.
enum class RowRoute {
  Copy,          // equal widths
  PickEveryNth,  // shrink by a whole factor, never averaging
  Shuffles,      // SSSE3, AVX2, NEON: groups of samples from one 16- or 32-byte window
  ChunkShuffles,  // AVX2 shrinks beyond x2: each chunk of 15 source samples packed
                  // by a byte shuffle planned once
  WindowShuffles,  // AVX2 enlargements: 32 samples from two 16-byte windows by
                   // offsets planned once
  Compress,      // AVX-512 shrinks: each 64-byte chunk of the source compressed
  Permute,       // AVX-512 enlargements: 64 samples from one 64-byte window
                 // (64 bytes of pixels from one 128-byte window)
  PixelCursors,  // wasm-simd128: 8-bit pixels of 2 to 4 channels, 8 at a
                 // time by cursors in vector lanes
  Lanes,         // AVX2, AVX-512: pixels of 2 to 4 bytes as 32-bit lanes, 8 a
                 // group, by a column map (and 6-byte pixels as 64-bit lanes)
  WideLanes,     // AVX-512: 4-byte pixels as 32-bit lanes, 16 a group
  Walkers,       // anything else: interleaved cursors
};

inline constexpr int kWalkers = 4;
inline constexpr int kMaxGroup = 64;     // samples per group of the widest route

// The chunk maps of AVX2 shrinks of single samples by more than x2, worked
// out once per plane. Each register half holds a 16-byte window whose first
// 15 samples (16 in the row's last window) are its chunk, so that every
// blend partner is in the window too; a pair of chunks is 30 source samples
// from `starts` (the last pair ends at the row's end and takes only the
// samples that no pair before it took). Per pair: each half's taken
// samples' offsets, packed to the front of the half (0x80 past them), their
// partners' offsets (the same where a sample does not average), and how
// many samples the first half and both halves give.
struct ChunkShufflePlan {
  int pairs = 0;
  int storedPairs = 0;  // the first pairs, whose 16-byte stores stay in the row
  std::vector<int32_t> starts;    // 1 per pair
  std::vector<uint8_t> offsets;   // 32 per pair
  std::vector<uint8_t> partners;  // 32 per pair
  std::vector<uint8_t> counts;    // 2 per pair: the first half's, both halves'
};

// The window maps of AVX2 enlargements of single samples, worked out once
// per plane: for each group of 32 destination samples (the last one ending
// where the body ends, overlapping the one before it), the start of the
// 16-byte window of each half, kept in the row, and each sample's offset in
// it and its blend partner's.
struct WindowShufflePlan {
  int groups = 0;
  int lastStart = 0;              // the destination sample the last group starts at
  std::vector<int32_t> bases;     // 2 per group
  std::vector<uint8_t> offsets;   // 32 per group
  std::vector<uint8_t> partners;  // 32 per group
};

// The Shuffles route (SSSE3, AVX2, NEON, wasm-simd128, RVV): groups of
// `group` samples (16, 8 or 4) from windows of `window` bytes (16 or 32);
// the cursors before samples 0 to 63, and the step of a whole group.
struct ShufflePlan {
  int group = 0;
  int window = 0;
  int32_t positions[kMaxGroup] = {};
  int32_t fractions[kMaxGroup] = {};
  int groupWhole = 0;
  int groupFraction = 0;
  bool narrowLanes = false;  // positions and fractions fit 16-bit lanes
};

// The PixelCursors route (8-bit pixels of 2 to 4 channels, wasm-simd128):
// the cursors before pixels 0 to 7, the step of 8, and the
// body pixels that groups may take, whose 4-byte containers stay in the
// row; at the wasm-simd128 level also its swizzle maps.
struct PixelCursorPlan {
  int32_t positions[8] = {};
  int32_t fractions[8] = {};
  int groupWhole = 0;
  int groupFraction = 0;
  int body = 0;
  PixelSwizzlePlan swizzles;
};

// Each route's column maps; the Copy, PickEveryNth and Walkers routes have
// none.
using ColumnPlan = std::variant<std::monostate, ShufflePlan, PixelCursorPlan, ByteMapPlan,
                                PixelLanePlan, ChunkShufflePlan, WindowShufflePlan>;

struct RouteKernels;

// Everything about scaling rows of srcWidth to dstWidth that does not depend
// on the samples, worked out once per plane rather than once per row.
struct RowPlan {
  int srcWidth;   // pixels
  int dstWidth;   // pixels
  int channels;   // samples per pixel
  BresenhamSteps steps;
  SimdLevel level;
  RowRoute route;
  const RouteKernels* kernels;  // the route's own kernels at the plan's level, if any
  // The interleaved cursors that walk a row where no vector kernel does
  // (the Walkers route, and rows too short for a route's groups): cursor k
  // starts before destination pixel k and steps kWalkers pixels at a time.
  RowCursor walkerStarts[kWalkers];
  std::ptrdiff_t walkerWhole;
  int walkerFraction;
  ColumnPlan columns;
};

// The column maps of the plan's route; the route must have them.
template <typename Columns>
inline const Columns& columnsOf(const RowPlan& plan) {
  return *std::get_if<Columns>(&plan.columns);
}

// Both widths at least 1; for the given level (by default the active one),
// and pixels of `channels` samples of `sampleBytes` bytes (by default single
// 8-bit samples). The route is the route table's first row that holds.
RowPlan makeRowPlan(int srcWidth, int dstWidth, float midFactor);
RowPlan makeRowPlan(int srcWidth, int dstWidth, float midFactor, SimdLevel level);
RowPlan makeRowPlan(int srcWidth, int dstWidth, float midFactor, SimdLevel level, int channels,
                    int sampleBytes);

template <typename Sample>
using ScaleRowKernelOf = void (*)(Sample* dst, const Sample* src, const RowPlan& plan);
// Scales `src` and the row below it, `srcBelow`: `ahead` receives the
// scaled row below, `scan` the average of the two scaled rows.
template <typename Sample>
using ScaleRowPairKernelOf = void (*)(Sample* scan, Sample* ahead, const Sample* src,
                                      const Sample* srcBelow, const RowPlan& plan);
// `count` samples (pixels x channels).
template <typename Sample>
using AverageRowsKernelOf = void (*)(Sample* accumulated, const Sample* below,
                                     std::ptrdiff_t count);
// Scales the row below, `srcBelow`, into `ahead` and averages it into the
// scaled row that `scan` already holds.
template <typename Sample>
using ScaleBelowAndAverageKernelOf = void (*)(Sample* scan, Sample* ahead,
                                              const Sample* srcBelow, const RowPlan& plan);
// out[x] = floor((upper[x] + lower[x]) / 2) for `count` samples; out
// overlaps neither.
template <typename Sample>
using AverageRowsIntoKernelOf = void (*)(Sample* out, const Sample* upper, const Sample* lower,
                                         std::ptrdiff_t count);
// Scales the row below, `srcBelow`, into `lower` and writes its mean with
// the scaled row `upper` into `out`; none of the three overlap.
template <typename Sample>
using ScaleBelowAndAverageIntoKernelOf = void (*)(Sample* out, Sample* lower, const Sample* upper,
                                                  const Sample* srcBelow, const RowPlan& plan);
// scaleBelowAndAverage that also writes the mean to `out`, a destination
// row, by streaming stores, and the scaled row below to `outBelow` unless
// that is null, where the plan's kernel can and the rows are aligned as it
// needs. Returns the destination rows written: 0 (nothing written), 1
// (`out`) or 2 (`out` and `outBelow`).
template <typename Sample>
using ScaleBelowAndAverageStreamedKernelOf = int (*)(Sample* scan, Sample* ahead,
                                                     const Sample* srcBelow, Sample* out,
                                                     Sample* outBelow, const RowPlan& plan);
// averageRows that also writes the mean to `out`, a destination row, by
// streaming stores, where the level can (else false, and nothing written).
template <typename Sample>
using AverageRowsStreamedKernelOf = bool (*)(Sample* out, Sample* accumulated,
                                             const Sample* below, std::ptrdiff_t count);
// Two destination rows at once, for planes whose source rows no two
// destination rows share: out[k] the scaled row first[k], or where
// second[k] is not null the mean of it and the scaled row second[k];
// `line` holds a row for the kernel's own use.
template <typename Sample>
using ScaleTwoRowsKernelOf = void (*)(Sample* const (&out)[2], const Sample* const (&first)[2],
                                      const Sample* const (&second)[2], Sample* line,
                                      const RowPlan& plan);
using ScaleRowKernel = ScaleRowKernelOf<uint8_t>;
using ScaleRowPairKernel = ScaleRowPairKernelOf<uint8_t>;
using AverageRowsKernel = AverageRowsKernelOf<uint8_t>;
using ScaleBelowAndAverageKernel = ScaleBelowAndAverageKernelOf<uint8_t>;

// Instantiated for uint8_t and uint16_t samples, any number of channels.
template <typename Sample>
void scaleRowReference(Sample* dst, const Sample* src, const RowPlan& plan);
template <typename Sample>
void scaleRowPairReference(Sample* scan, Sample* ahead, const Sample* src,
                           const Sample* srcBelow, const RowPlan& plan);
template <typename Sample>
void scaleBelowAndAverageReference(Sample* scan, Sample* ahead, const Sample* srcBelow,
                                   const RowPlan& plan);
template <typename Sample>
void scaleBelowAndAverageIntoReference(Sample* out, Sample* lower, const Sample* upper,
                                       const Sample* srcBelow, const RowPlan& plan);

// The row-pair kernels made of a row kernel and an averaging kernel.
template <typename Sample, ScaleRowKernelOf<Sample> kScaleRow, AverageRowsKernelOf<Sample> kAverage>
void scaleRowPairBy(Sample* scan, Sample* ahead, const Sample* src, const Sample* srcBelow,
                    const RowPlan& plan) {
  kScaleRow(scan, src, plan);
  kScaleRow(ahead, srcBelow, plan);
  kAverage(scan, ahead, static_cast<std::ptrdiff_t>(plan.dstWidth) * plan.channels);
}
template <typename Sample, ScaleRowKernelOf<Sample> kScaleRow, AverageRowsKernelOf<Sample> kAverage>
void scaleBelowAndAverageBy(Sample* scan, Sample* ahead, const Sample* srcBelow,
                            const RowPlan& plan) {
  kScaleRow(ahead, srcBelow, plan);
  kAverage(scan, ahead, static_cast<std::ptrdiff_t>(plan.dstWidth) * plan.channels);
}
template <typename Sample, ScaleRowKernelOf<Sample> kScaleRow,
          AverageRowsIntoKernelOf<Sample> kAverageInto>
void scaleBelowAndAverageIntoBy(Sample* out, Sample* lower, const Sample* upper,
                                const Sample* srcBelow, const RowPlan& plan) {
  kScaleRow(lower, srcBelow, plan);
  kAverageInto(out, upper, lower, static_cast<std::ptrdiff_t>(plan.dstWidth) * plan.channels);
}

// Pixels of kChannels samples by the plan's route: Copy, Compress,
// Permute, PixelCursors, Lanes, WideLanes or Walkers; and a row with the row below.
template <typename Sample, int kChannels>
void scaleRowPixels(Sample* dst, const Sample* src, const RowPlan& plan);
template <typename Sample, int kChannels>
void scaleRowPairPixels(Sample* scan, Sample* ahead, const Sample* src, const Sample* srcBelow,
                        const RowPlan& plan);
template <typename Sample, int kChannels>
void scaleBelowAndAveragePixels(Sample* scan, Sample* ahead, const Sample* srcBelow,
                                const RowPlan& plan);
template <typename Sample, int kChannels>
void scaleBelowAndAverageIntoPixels(Sample* out, Sample* lower, const Sample* upper,
                                    const Sample* srcBelow, const RowPlan& plan);
// The kernel of two rows at once for the plan's route where it has one
// (strong shrinks of 3- and 4-byte pixels at the wasm-simd128 level), else
// null.
template <typename Sample, int kChannels>
ScaleTwoRowsKernelOf<Sample> scaleTwoRowsKernelFor(const RowPlan& plan);
// The Lanes route's 4-byte pixels at the AVX2 and AVX-512 levels; 0 for
// the rest.
template <typename Sample, int kChannels>
int scaleBelowAndAverageStreamedPixels(Sample* scan, Sample* ahead, const Sample* srcBelow,
                                       Sample* out, Sample* outBelow, const RowPlan& plan);

// The Compress and Permute routes of pixels at the AVX-512 level: every
// body pixel.
template <typename Sample>
void scaleRowPixelsCompress(Sample* dst, const Sample* src, const RowPlan& plan);
template <typename Sample>
void scaleRowPixelsPermute(Sample* dst, const Sample* src, const RowPlan& plan);
// The pair kernel of the Compress route: the whole body of both rows.
template <typename Sample>
void scaleRowPairPixelsCompress(Sample* scan, Sample* ahead, const Sample* src,
                                const Sample* srcBelow, const RowPlan& plan);

// The Lanes route at a level (Avx2: pixels of 2 to 4 or 6 bytes, groups of
// 8; Avx512: 4-byte pixels, groups of 16), every body pixel: a row; a row
// and the row below (`ahead` the row below, `scan` their mean); the row
// below into `ahead` averaged into the row `scan` holds; the row below into
// `lower` and its mean with the scaled row `upper` into `out`. One pass
// over the row each. The streamed form (4-byte pixels) also streams the
// means of the whole 64-byte lines of `out` there (and the row below's to
// `outBelow`, where not null) and copies the rest; it returns the rows
// written, of those that start on a group's boundary (0 unless `out` does).
#define DECLARE_LANES(Level)                                                                     \
  template <typename Sample, int kChannels>                                                      \
  void scaleRowLanes##Level(Sample* dst, const Sample* src, const RowPlan& plan);                \
  template <typename Sample, int kChannels>                                                      \
  void scaleRowPairLanes##Level(Sample* scan, Sample* ahead, const Sample* src,                  \
                                const Sample* srcBelow, const RowPlan& plan);                    \
  template <typename Sample, int kChannels>                                                      \
  void scaleBelowAndAverageLanes##Level(Sample* scan, Sample* ahead, const Sample* srcBelow,     \
                                        const RowPlan& plan);                                    \
  template <typename Sample, int kChannels>                                                      \
  void scaleBelowAndAverageIntoLanes##Level(Sample* out, Sample* lower, const Sample* upper,     \
                                            const Sample* srcBelow, const RowPlan& plan);        \
  template <typename Sample, int kChannels>                                                      \
  int scaleBelowAndAverageStreamedLanes##Level(Sample* scan, Sample* ahead,                      \
                                               const Sample* srcBelow, Sample* out,              \
                                               Sample* outBelow, const RowPlan& plan);
DECLARE_LANES(Avx2)
DECLARE_LANES(Avx512)
#undef DECLARE_LANES

// Single 8-bit samples, by the plan's route.
void scaleRowSamples(uint8_t* dst, const uint8_t* src, const RowPlan& plan);
// scaleRowSamples for the rows of one plan, chosen once: for routes where one
// loop writes the whole row, that loop, without scaleRowSamples's dispatch
// on every row (as much as the row itself in a small image).
ScaleRowKernel scaleRowKernelFor(const RowPlan& plan);
// Straight rows (each destination row one source row, srcStep apart) by a
// kernel that takes them all at once, where the route has one; else null.
using ScaleRowsKernel = void (*)(uint8_t* dst, std::ptrdiff_t dstStride, const uint8_t* src,
                                 std::ptrdiff_t srcStep, int rows, const RowPlan& plan);
ScaleRowsKernel scaleRowsKernelFor(const RowPlan& plan);
void scaleRowPairSamples(uint8_t* scan, uint8_t* ahead, const uint8_t* src,
                      const uint8_t* srcBelow, const RowPlan& plan);
void scaleBelowAndAverageSamples(uint8_t* scan, uint8_t* ahead, const uint8_t* srcBelow,
                              const RowPlan& plan);
void scaleBelowAndAverageIntoSamples(uint8_t* out, uint8_t* lower, const uint8_t* upper,
                                  const uint8_t* srcBelow, const RowPlan& plan);

// The kernels of a route at one level, where the route has its own: the
// route table names them, and a plan keeps them.
struct RouteKernels {
  // Shuffles, Permute: vector groups that leave the rest of the body to the
  // cursor walk. The first *done body samples of a row, or of a row and the
  // row below (`scan` their mean), and the cursor before sample *done.
  RowCursor (*groups)(uint8_t* dst, const uint8_t* src, const RowPlan& plan, int* done) = nullptr;
  RowCursor (*pairGroups)(uint8_t* scan, uint8_t* ahead, const uint8_t* src,
                          const uint8_t* srcBelow, const RowPlan& plan, int* done) = nullptr;
  // PickEveryNth halvings: the even samples of the first 2 x count - 1
  // source bytes, as many from the start as it takes (a multiple of its
  // width, or all); returns that number.
  int (*pickEverySecond)(uint8_t* dst, const uint8_t* src, int count) = nullptr;
  // Rows whose whole body one loop writes and that have no tail: that
  // loop, and all the straight rows of a plane at once.
  void (*wholeRow)(uint8_t* dst, const uint8_t* src, const RowPlan& plan) = nullptr;
  void (*straightRows)(uint8_t* dst, std::ptrdiff_t dstStride, const uint8_t* src,
                       std::ptrdiff_t srcStep, int rows, const RowPlan& plan) = nullptr;
  // Maps of the level's own beside the route's column maps (the swizzles
  // of the PixelCursors route at the wasm-simd128 level).
  void (*planMaps)(RowPlan& plan, int pixelBytes) = nullptr;
};

// The Shuffles route at each level (one source, vectors/shuffle_groups.inc;
// at AVX2 two groups a register where they fit), and each level's halving.
#if SCALER_HAS_X86
extern const RouteKernels kShufflesSsse3;
extern const RouteKernels kShufflesAvx2;
int pickEverySecondSse2(uint8_t* dst, const uint8_t* src, int count);
// A whole halved row of 16 samples or more, and `rows` of them at once, as
// halveRowAvx2 and halveRowsAvx2 do 32 at a time.
void halveRowSse2(uint8_t* dst, const uint8_t* src, const RowPlan& plan);
void halveRowsSse2(uint8_t* dst, std::ptrdiff_t dstStride, const uint8_t* src,
                   std::ptrdiff_t srcStep, int rows, const RowPlan& plan);
#endif
#if SCALER_HAS_NEON
extern const RouteKernels kShufflesNeon;
extern const RouteKernels kHalvingNeon;
#endif
#if SCALER_HAS_WASM_SIMD128
extern const RouteKernels kShufflesWasmSimd128;
#endif
#if SCALER_HAS_RVV
extern const RouteKernels kShufflesRvv;
extern const RouteKernels kHalvingRvv;
#endif

int pickEverySecondWasm(uint8_t* dst, const uint8_t* src, int count);
// The PixelCursors route there: 8-bit pixels of kChannels bytes by swizzles.
template <int kChannels>
RowCursor scaleRowPixelsWasm(uint8_t* dst, const uint8_t* src, const RowPlan& plan, int* done);
// A row and the row below there (`ahead` the row below, `scan` their mean),
// for the rows that no window fits: the first *done body pixels of both,
// and the cursor before pixel *done; none (0) for the other rows.
template <int kChannels>
RowCursor scaleRowPairPixelsWasm(uint8_t* scan, uint8_t* ahead, const uint8_t* src,
                                 const uint8_t* srcBelow, const RowPlan& plan, int* done);
// The row below into `lower` and its mean with the scaled row `upper` into
// `out` there, for the rows of the column maps: the first *done body pixels
// of both, and the cursor before pixel *done; none (0) for the other rows.
template <int kChannels>
RowCursor scaleBelowAndAverageIntoPixelsWasm(uint8_t* out, uint8_t* lower, const uint8_t* upper,
                                             const uint8_t* srcBelow, const RowPlan& plan,
                                             int* done);
// Two destination rows there in one pass, for planes whose rows no two
// destination rows share: row k the scaled row first[k], or where
// second[k] is not null the mean of it and the scaled row second[k]; the
// first *done body pixels of both, and the cursor before pixel *done.
template <int kChannels>
RowCursor scaleTwoRowsPixelsWasm(uint8_t* const (&out)[2], const uint8_t* const (&first)[2],
                                 const uint8_t* const (&second)[2], const RowPlan& plan,
                                 int* done);
// Whether the plan's rows take it (strong shrinks of 3- and 4-byte pixels
// by the neighbour map); false off WebAssembly with SIMD.
bool twoRowsPixelsWasmFit(const RowPlan& plan);
// Its column map where one fits (plan.pixelSwizzles), on any platform.
void planPixelSwizzles(RowPlan& plan, int pixelBytes);

// The ChunkShuffles route: every body sample of a row, or of a row and the
// row below (`scan` their mean).
void scaleRowChunkShufflesAvx2(uint8_t* dst, const uint8_t* src, const RowPlan& plan);
void scaleRowPairChunkShufflesAvx2(uint8_t* scan, uint8_t* ahead, const uint8_t* src,
                                   const uint8_t* srcBelow, const RowPlan& plan);

// The WindowShuffles route, every body sample: a row; a row and the row
// below (`ahead` the row below, `scan` their mean); the row below into
// `lower` and its mean with the scaled row `upper` into `out`, which may be
// `upper` itself. One pass each.
void scaleRowWindowShufflesAvx2(uint8_t* dst, const uint8_t* src, const RowPlan& plan);
void scaleRowPairWindowShufflesAvx2(uint8_t* scan, uint8_t* ahead, const uint8_t* src,
                                    const uint8_t* srcBelow, const RowPlan& plan);
void scaleBelowAndAverageIntoWindowShufflesAvx2(uint8_t* out, uint8_t* lower,
                                                const uint8_t* upper, const uint8_t* srcBelow,
                                                const RowPlan& plan);

// Halving at the AVX-512 level: the even samples of 2 x count - 1 source
// bytes, 64 at a time and the last ones masked; returns count.
int pickEverySecondAvx512(uint8_t* dst, const uint8_t* src, int count);
// `rows` halved rows at once, as halveRowsAvx2 (any width).
void halveRowsAvx512(uint8_t* dst, std::ptrdiff_t dstStride, const uint8_t* src,
                     std::ptrdiff_t srcStep, int rows, const RowPlan& plan);
// The same at the AVX2 level, 32 at a time, for rows of 32 samples or more;
// returns count, or 0 for a shorter row.
int pickEverySecondAvx2(uint8_t* dst, const uint8_t* src, int count);
// A whole halved row of 32 samples or more by it, for plans that know
// their route.
void halveRowAvx2(uint8_t* dst, const uint8_t* src, const RowPlan& plan);
// `rows` such rows at once, row y from src + y x srcStep into dst + y x
// dstStride: no call and no set-up per row, which in a small image cost
// as much as the row.
void halveRowsAvx2(uint8_t* dst, std::ptrdiff_t dstStride, const uint8_t* src,
                   std::ptrdiff_t srcStep, int rows, const RowPlan& plan);

// The Compress route: every body sample.
void scaleRowCompress(uint8_t* dst, const uint8_t* src, const RowPlan& plan);
void scaleRowPairCompress(uint8_t* scan, uint8_t* ahead, const uint8_t* src,
                          const uint8_t* srcBelow, const RowPlan& plan);
// The Permute route: every body sample, in groups of 64.
RowCursor scaleRowPermute(uint8_t* dst, const uint8_t* src, const RowPlan& plan, int* done);
RowCursor scaleRowPairPermute(uint8_t* scan, uint8_t* ahead, const uint8_t* src,
                              const uint8_t* srcBelow, const RowPlan& plan, int* done);
// The body of scaleBelowAndAverage by the Permute route.
void scaleBelowAndAveragePermute(uint8_t* scan, uint8_t* ahead, const uint8_t* srcBelow,
                                 const RowPlan& plan);

// The means of rows at one level: in place and into a third row, for both
// sample types (loops vectorised for the level's registers), and where the
// level has streaming stores, the mean also streamed out to a destination
// row (see averageRowsStreamedFast) and a row copied by them.
struct MeanKernels {
  void (*average8)(uint8_t* accumulated, const uint8_t* below, std::ptrdiff_t count);
  void (*average16)(uint16_t* accumulated, const uint16_t* below, std::ptrdiff_t count);
  void (*averageInto8)(uint8_t* out, const uint8_t* upper, const uint8_t* lower,
                       std::ptrdiff_t count);
  void (*averageInto16)(uint16_t* out, const uint16_t* upper, const uint16_t* lower,
                        std::ptrdiff_t count);
  void (*streamed8)(uint8_t* out, uint8_t* accumulated, const uint8_t* below, std::ptrdiff_t count);
  void (*streamed16)(uint16_t* out, uint16_t* accumulated, const uint16_t* below,
                     std::ptrdiff_t count);
  void (*streamingCopy)(uint8_t* dst, const uint8_t* src, std::size_t count);
};
extern const MeanKernels kMeansPortable;
#if SCALER_HAS_X86
extern const MeanKernels kMeansSsse3;
extern const MeanKernels kMeansAvx2;
extern const MeanKernels kMeansAvx512;
#endif

// accumulated[x] = floor((accumulated[x] + below[x]) / 2) for every x.
template <typename Sample>
void averageRowsReference(Sample* accumulated, const Sample* below, std::ptrdiff_t count);
void averageRowsFast(uint8_t* accumulated, const uint8_t* below, std::ptrdiff_t count);
void averageRowsFast(uint16_t* accumulated, const uint16_t* below, std::ptrdiff_t count);
template <typename Sample>
void averageRowsIntoReference(Sample* out, const Sample* upper, const Sample* lower,
                              std::ptrdiff_t count);
void averageRowsIntoFast(uint8_t* out, const uint8_t* upper, const uint8_t* lower,
                         std::ptrdiff_t count);
void averageRowsIntoFast(uint16_t* out, const uint16_t* upper, const uint16_t* lower,
                         std::ptrdiff_t count);
// averageRowsFast that also writes the mean to `out`, a destination row, by
// streaming stores, where the level has them (else false, and nothing
// written); the stores are ordered only after streamingFence().
bool averageRowsStreamedFast(uint8_t* out, uint8_t* accumulated, const uint8_t* below,
                             std::ptrdiff_t count);
bool averageRowsStreamedFast(uint16_t* out, uint16_t* accumulated, const uint16_t* below,
                             std::ptrdiff_t count);
