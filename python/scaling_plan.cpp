/*
 * Wraps a plan of the C scaler in a Python class, so that sizes, channels, sample type and factor
 * are settled once and a call just checks its image against them. The constructor validates its
 * arguments and creates the C plan; calling the object runs that plan, with the GIL released, on
 * buffers prepared by sourceSamples() and TargetSamples. The settings do not change after
 * construction, and definePlan() registers the class with the module.
 */
#include "scaling_plan.h"

#include <climits>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include <pybind11/numpy.h>
#include <pybind11/stl.h>

#include "bresenham_scaler.h"
#include "return_codes.h"
#include "sample_buffers.h"
#include "size_argument.h"

namespace py = pybind11;
using namespace py::literals;

namespace {


// Takes the complete pair along with one of its lengths so that the message can show both: a
// src_size of (0, 480) is reported as such.
int checkedLength(long long length, const char* name, const SizeArgument& size) {
  if (length < 1 || length > INT_MAX)
    throw py::value_error(std::string(name) + " must be (width, height), each 1 to 2147483647, not (" +
                          std::to_string(size.first) + ", " + std::to_string(size.second) + ")");
  return static_cast<int>(length);
}

struct PlanDeleter {
  void operator()(BresenhamScalerPlan* plan) const { bresenhamScalerPlanDestroy(plan); }
};

class Plan {
 public:
  // Delegates so that each size argument is parsed once, though two members are filled from it.
  Plan(const py::object& srcSizeArgument, const py::object& dstSizeArgument, int channels,
       const py::object& dtype, float midFactor)
      : Plan(sizeArgument(srcSizeArgument, "src_size"), sizeArgument(dstSizeArgument, "dst_size"),
             channels, dtype, midFactor) {}

  Plan(const SizeArgument& srcSize, const SizeArgument& dstSize, int channels,
       const py::object& dtype, float midFactor)
      : srcWidth_(checkedLength(srcSize.first, "src_size", srcSize)),
        srcHeight_(checkedLength(srcSize.second, "src_size", srcSize)),
        dstWidth_(checkedLength(dstSize.first, "dst_size", dstSize)),
        dstHeight_(checkedLength(dstSize.second, "dst_size", dstSize)),
        channels_(channels),
        dtype_(py::dtype::from_args(dtype)),
        midFactor_(midFactor) {
    // By now the member initializers have run, so bad sizes, or a dtype that numpy cannot
    // interpret, are reported before a bad channel count.
    if (channels < 1 || channels > 4)
      throw py::value_error("channels must be 1 to 4, not " + std::to_string(channels));
    const bool native = dtype_.attr("isnative").cast<bool>();
    if (dtype_.kind() != 'u' || (dtype_.itemsize() != 1 && dtype_.itemsize() != 2) || !native)
      throw py::type_error(std::string("dtype must be uint8 or uint16") +
                           (native ? "" : " in native byte order") + ", not " + describe(dtype_));
    // raiseForCode throws on a failure before plan_ takes the pointer, so a finished Plan holds
    // one made by a successful create call, and the deleter hands it back to the C library.
    BresenhamScalerPlan* made = nullptr;
    raiseForCode(bresenhamScalerPlanCreate(&made, srcWidth_, srcHeight_, dstWidth_, dstHeight_,
                                           channels_, static_cast<int>(dtype_.itemsize()),
                                           midFactor_));
    plan_.reset(made);
  }

  py::array operator()(const py::array& image, const std::optional<py::array>& out,
                       int threads) const {
    const ImageShape shape = checkedImage(image, "image", true);
    const bool planar = image.ndim() == 2;
    // With one channel both (height, width) and (height, width, 1) fit, since checkedImage counts
    // a 2-D array as one channel.
    if (shape.width != srcWidth_ || shape.height != srcHeight_ || shape.channels != channels_ ||
        (planar && channels_ > 1))
      throw py::value_error("image must have shape " +
                            describe(py::tuple(py::cast(
                                numpyShape(srcHeight_, srcWidth_, channels_, channels_ == 1)))) +
                            " for this plan, not " + describe(image.attr("shape")));
    // checkedImage accepts uint8 and uint16 alike, but the run call gets untyped pointers and no
    // sample size, which was fixed when the plan was created, so a mismatch would misread the
    // memory.
    if (!image.dtype().equal(dtype_))
      throw py::value_error("image has dtype " + describe(image.dtype()) + ", not the plan's " +
                            describe(dtype_));
    // The result follows the image's number of axes, so a one-channel plan can return 2-D and 3-D
    // arrays.
    TargetSamples target(out, "out", numpyShape(dstHeight_, dstWidth_, channels_, planar), dtype_,
                         {image});
    const SourceSamples source = sourceSamples(image);
    int code;
    {
      // The lock must be back before raiseForCode and finish(), hence the inner block.
      py::gil_scoped_release unlocked;
      code = bresenhamScalerPlanRunThreaded(plan_.get(), target.row0(), target.stride(),
                                            source.row0, source.stride, threads);
    }
    raiseForCode(code);
    return target.finish();
  }

  py::tuple srcSize() const { return py::make_tuple(srcWidth_, srcHeight_); }
  py::tuple dstSize() const { return py::make_tuple(dstWidth_, dstHeight_); }
  int channels() const { return channels_; }
  py::dtype dtype() const { return dtype_; }
  float midFactor() const { return midFactor_; }

 private:
  int srcWidth_, srcHeight_, dstWidth_, dstHeight_, channels_;
  py::dtype dtype_;
  float midFactor_;
  std::unique_ptr<BresenhamScalerPlan, PlanDeleter> plan_;
};

constexpr const char* kPlanDoc = R"(A scaling worked out once for one shape, then called on every image of it.

Plan(src_size, dst_size, channels=1, dtype=numpy.uint8, mid_factor=0.5)
src_size, dst_size: (width, height) of the images and of the results, each
    at least 1, as scale()'s size.
channels: 1 to 4 samples a pixel.
dtype: numpy.uint8 or numpy.uint16.
mid_factor: as for scale().

Calling plan(image, out=None, threads=1) gives exactly what
scale(image, dst_size, mid_factor=mid_factor, threads=threads, out=out)
gives, for an image of shape (height, width, channels), or (height, width)
when channels is 1, and of the plan's dtype. One plan may be called from
several threads at once. Raises ValueError for sizes or channels out of
range and TypeError for another dtype; a call raises as scale() does, and
ValueError for an image of another shape or dtype than the plan's.)";

}  // namespace

// Runs while the module is imported, and the default dtype is fetched at that moment, so numpy
// must be importable then. The text "numpy.uint8" is what the signature shows for that default.
void definePlan(py::module_& module) {
  py::class_<Plan>(module, "Plan", kPlanDoc)
      .def(py::init<const py::object&, const py::object&, int, const py::object&, float>(),
           "src_size"_a, "dst_size"_a, "channels"_a = 1,
           py::arg_v("dtype", py::module_::import("numpy").attr("uint8"), "numpy.uint8"),
           "mid_factor"_a = 0.5f)
      .def("__call__", &Plan::operator(), "image"_a, "out"_a = py::none(), "threads"_a = 1)
      .def_property_readonly("src_size", &Plan::srcSize)
      .def_property_readonly("dst_size", &Plan::dstSize)
      .def_property_readonly("channels", &Plan::channels)
      .def_property_readonly("dtype", &Plan::dtype)
      .def_property_readonly("mid_factor", &Plan::midFactor);
}
