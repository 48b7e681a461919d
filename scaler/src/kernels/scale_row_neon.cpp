// The Shuffles route of the fast row kernel for aarch64, where NEON is
// always present.
//
// As on x86 (shuffle_groups.inc): a group of 16 (or 8, or 4) consecutive
// destination samples whose source samples, and the samples after them,
// lie within a window of 16 (or 32) bytes comes from one table lookup per
// sample set, tbl picking bytes at offsets that cursors kept in 16-bit
// lanes give; the same byte when not averaging, since
// averagePixels(a, a) == a. vhaddq_u8 is the floor mean itself.
#include "row_kernels.h"

#if defined(__aarch64__)

#include <arm_neon.h>

#include <algorithm>
#include <cstring>

namespace {

// The bytes of a 16- or 32-byte window at the given offsets (all inside it).
template <int kWindow>
inline uint8x16_t pick(const uint8_t* window, uint8x16_t offsets) {
  if constexpr (kWindow == 16) {
    return vqtbl1q_u8(vld1q_u8(window), offsets);
  } else {
    const uint8x16x2_t table = {{vld1q_u8(window), vld1q_u8(window + 16)}};
    return vqtbl2q_u8(table, offsets);
  }
}

template <int kWindow>
inline uint8x16_t scaleGroup(const uint8_t* src, uint8x16_t offsets, uint8x16_t partners) {
  return vhaddq_u8(pick<kWindow>(src, offsets), pick<kWindow>(src, partners));
}

template <int kGroup>
inline void store(uint8_t* dst, uint8x16_t samples) {
  if constexpr (kGroup == 16) {
    vst1q_u8(dst, samples);
  } else if constexpr (kGroup == 8) {
    vst1_u8(dst, vget_low_u8(samples));
  } else {
    vst1q_lane_u32(reinterpret_cast<uint32_t*>(dst), vreinterpretq_u32_u8(samples), 0);
  }
}

inline int16x8_t lanesFrom(const int32_t* values) {
  return vcombine_s16(vmovn_s32(vld1q_s32(values)), vmovn_s32(vld1q_s32(values + 4)));
}

// Scales `src` into `dst` group by group; with kPair it also scales
// `srcBelow` into `below` and leaves in `dst` the average of the two.
template <int kGroup, int kWindow, bool kPair>
RowCursor shuffleGroups(uint8_t* dst, uint8_t* below, const uint8_t* src, const uint8_t* srcBelow,
                        const RowPlan& plan, int* done) {
  constexpr int kVectors = (kGroup + 7) / 8;
  int16x8_t positions[2], fractions[2];
  for (int v = 0; v < kVectors; ++v) {
    positions[v] = lanesFrom(plan.shufflePositions + 8 * v);
    fractions[v] = lanesFrom(plan.shuffleFractions + 8 * v);
  }
  // The fraction never reaches dstWidth, so a larger threshold is "never".
  const int16x8_t lastBelowThreshold =
      vdupq_n_s16(static_cast<int16_t>(std::min(plan.steps.threshold, plan.dstWidth) - 1));
  const int16x8_t lastBelowCarry = vdupq_n_s16(static_cast<int16_t>(plan.dstWidth - plan.groupFraction - 1));
  const int16x8_t width = vdupq_n_s16(static_cast<int16_t>(plan.dstWidth));
  const int16x8_t groupWhole = vdupq_n_s16(static_cast<int16_t>(plan.groupWhole));
  const int16x8_t groupFraction = vdupq_n_s16(static_cast<int16_t>(plan.groupFraction));

  int i = 0;
  for (; i + kGroup <= plan.steps.bodyLength; i += kGroup) {
    const int base = vgetq_lane_s16(positions[0], 0);
    if (base + kWindow > plan.srcWidth) break;  // the loads would pass the row
    const int16x8_t baseVector = vdupq_n_s16(static_cast<int16_t>(base));
    int16x8_t offsets[2] = {vdupq_n_s16(0), vdupq_n_s16(0)};
    int16x8_t partners[2] = {vdupq_n_s16(0), vdupq_n_s16(0)};
    for (int v = 0; v < kVectors; ++v) {
      offsets[v] = vsubq_s16(positions[v], baseVector);
      // All ones (-1) where the sample averages: subtracting it adds one.
      const int16x8_t blend = vreinterpretq_s16_u16(vcgtq_s16(fractions[v], lastBelowThreshold));
      partners[v] = vsubq_s16(offsets[v], blend);
    }
    const uint8x16_t packedOffsets = vcombine_u8(vqmovun_s16(offsets[0]), vqmovun_s16(offsets[1]));
    const uint8x16_t packedPartners = vcombine_u8(vqmovun_s16(partners[0]), vqmovun_s16(partners[1]));
    uint8x16_t out = scaleGroup<kWindow>(src + base, packedOffsets, packedPartners);
    if constexpr (kPair) {
      const uint8x16_t outBelow = scaleGroup<kWindow>(srcBelow + base, packedOffsets, packedPartners);
      store<kGroup>(below + i, outBelow);
      out = vhaddq_u8(out, outBelow);
    }
    store<kGroup>(dst + i, out);

    // Add the group's step; on a carry take dstWidth off the fraction
    // before adding, so that no lane passes 2 x dstWidth.
    for (int v = 0; v < kVectors; ++v) {
      const int16x8_t carry = vreinterpretq_s16_u16(vcgtq_s16(fractions[v], lastBelowCarry));
      fractions[v] = vaddq_s16(fractions[v], vsubq_s16(groupFraction, vandq_s16(carry, width)));
      positions[v] = vsubq_s16(vaddq_s16(positions[v], groupWhole), carry);
    }
  }
  *done = i;
  return {vgetq_lane_s16(positions[0], 0), vgetq_lane_s16(fractions[0], 0)};
}

template <bool kPair>
RowCursor shuffleRows(uint8_t* dst, uint8_t* below, const uint8_t* src, const uint8_t* srcBelow,
                      const RowPlan& plan, int* done) {
  if (plan.shuffleWindow == 16)
    return shuffleGroups<16, 16, kPair>(dst, below, src, srcBelow, plan, done);
  if (plan.shuffleGroup == 16)
    return shuffleGroups<16, 32, kPair>(dst, below, src, srcBelow, plan, done);
  if (plan.shuffleGroup == 8) return shuffleGroups<8, 32, kPair>(dst, below, src, srcBelow, plan, done);
  return shuffleGroups<4, 32, kPair>(dst, below, src, srcBelow, plan, done);
}

}  // namespace

RowCursor scaleRowShufflesNeon(uint8_t* dst, const uint8_t* src, const RowPlan& plan, int* done) {
  return shuffleRows<false>(dst, nullptr, src, nullptr, plan, done);
}

RowCursor scaleRowPairShufflesNeon(uint8_t* scan, uint8_t* ahead, const uint8_t* src,
                                   const uint8_t* srcBelow, const RowPlan& plan, int* done) {
  return shuffleRows<true>(scan, ahead, src, srcBelow, plan, done);
}

#else

// Never routed to off aarch64.
RowCursor scaleRowShufflesNeon(uint8_t*, const uint8_t*, const RowPlan&, int* done) {
  *done = 0;
  return {0, 0};
}
RowCursor scaleRowPairShufflesNeon(uint8_t*, uint8_t*, const uint8_t*, const uint8_t*,
                                   const RowPlan&, int* done) {
  *done = 0;
  return {0, 0};
}

#endif
