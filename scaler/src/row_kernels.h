// Row kernels called by the plane walker. Each scaling kernel writes exactly
// plan.dstWidth samples and reads only the plan.srcWidth samples of its
// source row.
//
// The reference kernel is the plain walk and is kept as the definition of
// the output; the fast kernel must match it bit for bit.
#pragma once

#include <cstddef>
#include <cstdint>

#include "bresenham_steps.h"
#include "simd_level.h"

// A cursor over the source row: the source sample under it and the
// fraction of a sample beyond, in units of 1/dstWidth.
struct RowCursor {
  std::ptrdiff_t position;
  int fraction;
};

// How the fast kernel produces a row; chosen once from the widths and the
// SIMD level.
enum class RowRoute {
  Copy,          // equal widths
  PickEveryNth,  // shrink by a whole factor, never averaging
  Shuffles,      // SSSE3, AVX2, NEON: groups of samples from one 16- or 32-byte window
  Compress,      // AVX-512 shrinks: each 64-byte chunk of the source compressed
  Permute,       // AVX-512 enlargements: 64 samples from one 64-byte window
  Walkers,       // anything else: interleaved cursors
};

inline constexpr int kRowLanes = 4;
inline constexpr int kMaxGroup = 64;     // samples per group of the widest route
inline constexpr int kMaxChunks = 256;   // source rows up to 16,384 samples compress

// Everything about scaling rows of srcWidth to dstWidth that does not depend
// on the samples, worked out once per plane rather than once per row.
struct RowPlan {
  int srcWidth;
  int dstWidth;
  BresenhamSteps steps;
  SimdLevel level;
  RowRoute route;
  // Walkers: lane k starts before destination sample k and steps kRowLanes
  // samples at a time.
  RowCursor laneStarts[kRowLanes];
  std::ptrdiff_t laneWhole;
  int laneFraction;
  // Shuffles: groups of shuffleGroup samples (16, 8 or 4) from windows of
  // shuffleWindow bytes (16 or 32); the cursors before samples 0 to 15, and
  // the step of a whole group.
  int shuffleGroup;
  int shuffleWindow;
  int32_t shufflePositions[kMaxGroup];
  int32_t shuffleFractions[kMaxGroup];
  int groupWhole;
  int groupFraction;
  bool narrowLanes;  // positions and fractions fit 16-bit lanes
  // Compress: for each 64-byte chunk of the source row, the samples that a
  // destination sample takes, and those that it averages with the next.
  int chunks;
  uint64_t pickMasks[kMaxChunks];
  uint64_t blendMasks[kMaxChunks];  // Permute too: by destination sample
  // Permute: for each group of 64 destination samples (the last one may be
  // partial), the source sample its window starts at and each sample's
  // offset in the window; the cursor after the body.
  int groups;
  int32_t groupBases[kMaxChunks];
  uint8_t groupOffsets[kMaxChunks][kMaxGroup];
  RowCursor afterGroups;
};

// Both widths at least 1; for the given level (by default the active one).
RowPlan makeRowPlan(int srcWidth, int dstWidth, float midFactor);
RowPlan makeRowPlan(int srcWidth, int dstWidth, float midFactor, SimdLevel level);

using ScaleRowKernel = void (*)(uint8_t* dst, const uint8_t* src, const RowPlan& plan);
// Scales `src` and the row below it, `srcBelow`: `ahead` receives the
// scaled row below, `scan` the average of the two scaled rows.
using ScaleRowPairKernel = void (*)(uint8_t* scan, uint8_t* ahead, const uint8_t* src,
                                    const uint8_t* srcBelow, const RowPlan& plan);
using AverageRowsKernel = void (*)(uint8_t* accumulated, const uint8_t* below,
                                   int width);
// Scales the row below, `srcBelow`, into `ahead` and averages it into the
// scaled row that `scan` already holds.
using ScaleBelowAndAverageKernel = void (*)(uint8_t* scan, uint8_t* ahead,
                                            const uint8_t* srcBelow, const RowPlan& plan);

void scaleRowReference(uint8_t* dst, const uint8_t* src, const RowPlan& plan);
void scaleRowFast(uint8_t* dst, const uint8_t* src, const RowPlan& plan);
void scaleRowPairReference(uint8_t* scan, uint8_t* ahead, const uint8_t* src,
                           const uint8_t* srcBelow, const RowPlan& plan);
void scaleRowPairFast(uint8_t* scan, uint8_t* ahead, const uint8_t* src,
                      const uint8_t* srcBelow, const RowPlan& plan);
void scaleBelowAndAverageReference(uint8_t* scan, uint8_t* ahead, const uint8_t* srcBelow,
                                   const RowPlan& plan);
void scaleBelowAndAverageFast(uint8_t* scan, uint8_t* ahead, const uint8_t* srcBelow,
                              const RowPlan& plan);

// The Shuffles route: writes the first *done body samples (a multiple of
// plan.shuffleGroup) and returns the cursor before sample *done.
RowCursor scaleRowShuffles(uint8_t* dst, const uint8_t* src, const RowPlan& plan, int* done);
RowCursor scaleRowPairShuffles(uint8_t* scan, uint8_t* ahead, const uint8_t* src,
                               const uint8_t* srcBelow, const RowPlan& plan, int* done);
// The same, 32 bytes at a time.
RowCursor scaleRowShufflesAvx2(uint8_t* dst, const uint8_t* src, const RowPlan& plan, int* done);
RowCursor scaleRowPairShufflesAvx2(uint8_t* scan, uint8_t* ahead, const uint8_t* src,
                                   const uint8_t* srcBelow, const RowPlan& plan, int* done);

// The same on aarch64 with NEON table lookups (16-bit lanes only).
RowCursor scaleRowShufflesNeon(uint8_t* dst, const uint8_t* src, const RowPlan& plan, int* done);
RowCursor scaleRowPairShufflesNeon(uint8_t* scan, uint8_t* ahead, const uint8_t* src,
                                   const uint8_t* srcBelow, const RowPlan& plan, int* done);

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

// accumulated[x] = averagePixels(accumulated[x], below[x]) for every x.
void averageRowsReference(uint8_t* accumulated, const uint8_t* below,
                          int width);
void averageRowsFast(uint8_t* accumulated, const uint8_t* below, int width);
