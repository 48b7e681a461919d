#include <initializer_list>

#include "row_kernels.h"

namespace {

RowCursor cursorBefore(long long index, int srcWidth, int dstWidth) {
  const long long exact = index * srcWidth;
  return {static_cast<std::ptrdiff_t>(exact / dstWidth), static_cast<int>(exact % dstWidth)};
}

struct ShuffleShape {
  int group;   // samples per group; 0 for none
  int window;  // bytes per window
};

// The cheapest group and window such that the samples of any group and
// their blend partners fit in the window (offsets up to window - 2, plus
// one for the partner). None when the lane arithmetic could overflow.
ShuffleShape shuffleShapeFor(int srcWidth, int dstWidth) {
  if (dstWidth >= (1 << 29) || !cpuHasSsse3()) return {0, 0};
  for (const ShuffleShape shape : {ShuffleShape{16, 16}, ShuffleShape{16, 32}, ShuffleShape{8, 32},
                                   ShuffleShape{4, 32}}) {
    const long long widestOffset = ((shape.group - 1LL) * srcWidth + dstWidth - 1) / dstWidth;
    if (widestOffset <= shape.window - 2) return shape;
  }
  return {0, 0};
}

RowRoute routeFor(int srcWidth, int dstWidth, const BresenhamSteps& steps,
                  const ShuffleShape& shape) {
  if (srcWidth == dstWidth) return RowRoute::Copy;
  if (steps.fractionStep == 0 && steps.threshold > 0) return RowRoute::PickEveryNth;
  if (shape.group > 0) return RowRoute::Shuffles;
  return RowRoute::Walkers;
}

}  // namespace

RowPlan makeRowPlan(int srcWidth, int dstWidth, float midFactor) {
  RowPlan plan{};
  plan.srcWidth = srcWidth;
  plan.dstWidth = dstWidth;
  plan.steps = makeBresenhamSteps(srcWidth, dstWidth, midFactor);
  const ShuffleShape shape = shuffleShapeFor(srcWidth, dstWidth);
  plan.route = routeFor(srcWidth, dstWidth, plan.steps, shape);
  const RowCursor laneStep = cursorBefore(kRowLanes, srcWidth, dstWidth);
  plan.laneWhole = laneStep.position;
  plan.laneFraction = laneStep.fraction;
  for (int lane = 0; lane < kRowLanes; ++lane)
    plan.laneStarts[lane] = cursorBefore(lane, srcWidth, dstWidth);
  plan.shuffleGroup = shape.group;
  plan.shuffleWindow = shape.window;
  if (plan.shuffleGroup > 0) {
    for (int lane = 0; lane < 16; ++lane) {
      const RowCursor start = cursorBefore(lane, srcWidth, dstWidth);
      plan.shufflePositions[lane] = static_cast<int32_t>(start.position);
      plan.shuffleFractions[lane] = start.fraction;
    }
    const RowCursor groupStep = cursorBefore(plan.shuffleGroup, srcWidth, dstWidth);
    plan.groupWhole = static_cast<int>(groupStep.position);
    plan.groupFraction = groupStep.fraction;
    // Lanes may run a group or two past the row before the walk stops.
    plan.narrowLanes = srcWidth < (1 << 15) - 256 && dstWidth < (1 << 15);
  }
  return plan;
}
