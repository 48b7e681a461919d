// The plans of the C interface: a plane walk of either sample type made on
// the heap, checked and run exactly as the pixel functions run theirs.
#include <new>
#include <variant>

#include "banded_scaling.h"
#include "bresenham_scaler.h"
#include "scaling_checks.h"

using AnyWalk = std::variant<PlaneWalk<uint8_t>, PlaneWalk<uint16_t>>;

// Wraps the variant in a named struct so that C code can hold a pointer to it. Which alternative
// is inside records the sample type chosen at creation.
struct BresenhamScalerPlan {
  AnyWalk walk;
};

namespace {

// Joins the sizes stored in the plan with the buffers of this call, then checks and runs them. The
// void pointers must point to samples of the plan's own type, and the strides count those samples.
template <typename Sample>
int runPlan(const PlaneWalk<Sample>& walk, void* dst, std::ptrdiff_t dstStride, const void* src,
            std::ptrdiff_t srcStride, int firstRow, int endRow, int threads) {
  const PlaneShape& shape = walk.shape;
  const PlaneScaling<Sample> scaling{static_cast<Sample*>(dst), dstStride,
                                     static_cast<const Sample*>(src), srcStride,
                                     shape.srcWidth, shape.srcHeight, shape.dstWidth,
                                     shape.dstHeight, shape.channels, shape.midFactor};
  // The sizes passed at creation, but pointers, strides, band and threads are new with each run,
  // so the full check is repeated.
  if (const int refused = checkScalingRun(scaling, firstRow, endRow, threads)) return refused;
  return runPlaneWalk(walk, scaling.buffers(), firstRow, endRow, threads);
}

int runAnyPlan(const BresenhamScalerPlan* plan, void* dst, std::ptrdiff_t dstStride,
               const void* src, std::ptrdiff_t srcStride, int firstRow, int endRow, int threads) {
  // Tested before std::visit, which reads plan->walk.
  if (plan == nullptr) return BRESENHAM_SCALER_ERROR_NULL_POINTER;
  return std::visit(
      [&](const auto& walk) {
        // The generic lambda is compiled once for each sample type, and the variant picks the one
        // that matches the plan.
        return runPlan(walk, dst, dstStride, src, srcStride, firstRow, endRow, threads);
      },
      plan->walk);
}

// Built in place: a plane walk is never copied.
template <typename Sample>
BresenhamScalerPlan* newPlan(const PlaneShape& shape) {
  // The caller owns the result and releases it with bresenhamScalerPlanDestroy. If the walk's
  // constructor throws, the new expression frees the memory itself.
  return new BresenhamScalerPlan{
      AnyWalk(std::in_place_type<PlaneWalk<Sample>>, shape, activeKernelsFor<Sample>(shape.channels))};
}

}  // namespace

extern "C" {

// On success *plan receives a plan the caller must destroy. On every failure *plan keeps its old
// value, so the returned code, not the pointer, tells whether there is a plan.
int bresenhamScalerPlanCreate(BresenhamScalerPlan** plan, int srcWidth, int srcHeight,
                              int dstWidth, int dstHeight, int channels, int bytesPerSample,
                              float midFactor) {
  if (plan == nullptr) return BRESENHAM_SCALER_ERROR_NULL_POINTER;
  // There are no buffers yet to hand to checkPlaneScaling, so sizes and channels are tested here,
  // in the same order and with the same codes.
  if (srcWidth < 1 || srcHeight < 1 || dstWidth < 1 || dstHeight < 1)
    return BRESENHAM_SCALER_ERROR_SIZE;
  // A sample size other than 1 or 2 bytes shares the channels code.
  if (channels < 1 || channels > 4 || (bytesPerSample != 1 && bytesPerSample != 2))
    return BRESENHAM_SCALER_ERROR_CHANNELS;
  const PlaneShape shape{srcWidth, srcHeight, dstWidth, dstHeight, channels, midFactor};
  try {
    *plan = bytesPerSample == 1 ? newPlan<uint8_t>(shape) : newPlan<uint16_t>(shape);
  } catch (const std::bad_alloc&) {
    return BRESENHAM_SCALER_ERROR_OUT_OF_MEMORY;
  }
  return BRESENHAM_SCALER_OK;
}

int bresenhamScalerPlanRun(const BresenhamScalerPlan* plan, void* dst, ptrdiff_t dstStride,
                           const void* src, ptrdiff_t srcStride, int firstRow, int endRow) {
  return runAnyPlan(plan, dst, dstStride, src, srcStride, firstRow, endRow, 1);
}

// Runs all rows, with the height read from the plan.
int bresenhamScalerPlanRunThreaded(const BresenhamScalerPlan* plan, void* dst,
                                   ptrdiff_t dstStride, const void* src, ptrdiff_t srcStride,
                                   int threads) {
  // runAnyPlan tests this too, but the height below is read before that call.
  if (plan == nullptr) return BRESENHAM_SCALER_ERROR_NULL_POINTER;
  const int dstHeight = std::visit([](const auto& walk) { return walk.shape.dstHeight; }, plan->walk);
  return runAnyPlan(plan, dst, dstStride, src, srcStride, 0, dstHeight, threads);
}

// Deleting a null pointer does nothing, so null is accepted.
void bresenhamScalerPlanDestroy(BresenhamScalerPlan* plan) { delete plan; }

}  // extern "C"
