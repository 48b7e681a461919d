// The Python module: argument checks around the scaler's C interface.
#include <climits>
#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include "bresenham_scaler.h"
#include "return_codes.h"
#include "sample_buffers.h"
#include "scaling_plan.h"
#include "size_argument.h"

namespace py = pybind11;
using namespace py::literals;

namespace {

using I420Planes = std::tuple<py::array, py::array, py::array>;
using NV12Planes = std::tuple<py::array, py::array>;

struct Size {
  int width;
  int height;
};

// Both lengths are compared as long long before the narrowing, since a width of 2147483648 would
// no longer fit the int that the C interface takes. Zero and negative lengths are refused here as
// well, so later code can count on at least one pixel each way.
Size checkedSize(const py::object& value) {
  const SizeArgument size = sizeArgument(value, "size");
  const auto fits = [](long long length) { return length >= 1 && length <= INT_MAX; };
  if (!fits(size.first) || !fits(size.second))
    throw py::value_error("size must be (width, height), each 1 to 2147483647, not (" +
                          std::to_string(size.first) + ", " + std::to_string(size.second) + ")");
  return {static_cast<int>(size.first), static_cast<int>(size.second)};
}

// Compares the complete shape, so a wrong number of axes fails as surely as a wrong length. The
// luma array serves just the message, which shows where the expected shape comes from.
void requireShape(const py::array& array, const char* name, const std::vector<py::ssize_t>& shape,
                  const py::array& luma) {
  const std::vector<py::ssize_t> given(array.shape(), array.shape() + array.ndim());
  if (given != shape)
    throw py::value_error(std::string(name) + " must have shape " +
                          describe(py::tuple(py::cast(shape))) + " for y of shape " +
                          describe(luma.attr("shape")) + ", not " + describe(array.attr("shape")));
}

ImageShape checkedLuma(const py::array& y) {
  const ImageShape shape = checkedImage(y, "y", false);
  // checkedImage also lets (height, width, channels) through; a luma plane must have no channel
  // axis, so even (480, 640, 1) is refused here.
  if (y.ndim() != 2)
    throw py::value_error("y must have 2 dimensions (height, width), not shape " +
                          describe(y.attr("shape")));
  return shape;
}

// Chroma planes are half the luma size, rounded up.
int chromaLength(int lumaLength) { return (lumaLength + 1) / 2; }

// Plane I of an optional tuple of output planes.
template <std::size_t I, typename Planes>
std::optional<py::array> plane(const std::optional<Planes>& planes) {
  // Without output planes the result is an empty optional, which makes TargetSamples allocate that
  // plane itself.
  if (!planes) return std::nullopt;
  return std::get<I>(*planes);
}

// The cast holds for 8-bit samples; callers must have checked the item size, as the void pointer
// no longer tells it.
const uint8_t* bytes(const SourceSamples& source) {
  return static_cast<const uint8_t*>(source.row0);
}
uint8_t* bytes(const TargetSamples& target) { return static_cast<uint8_t*>(target.row0()); }

py::array scale(const py::array& image, const py::object& size, float midFactor, int threads,
                const std::optional<py::array>& out) {
  // Arguments are checked and buffers made first, while the GIL is held, since both work on Python
  // objects and may raise Python exceptions. target and source then keep their arrays referenced
  // until the function returns, so the raw pointers stay valid during the C call.
  const ImageShape src = checkedImage(image, "image", true);
  const Size dst = checkedSize(size);
  // The result has as many axes as the image: a (480, 640) input gives a 2-D array, while (480,
  // 640, 1) keeps its channel axis of length 1. Passing image as an input has out checked for
  // overlap with it.
  TargetSamples target(out, "out",
                       numpyShape(dst.height, dst.width, src.channels, image.ndim() == 2),
                       image.dtype(), {image});
  const SourceSamples source = sourceSamples(image);
  int code;
  {
    py::gil_scoped_release unlocked;
    if (image.itemsize() == 1) {
      code = bresenhamScalePixelsThreaded(bytes(target), target.stride(), bytes(source),
                                          source.stride, src.width, src.height, dst.width,
                                          dst.height, src.channels, midFactor, threads);
    } else {
      // checkedImage admits item sizes of 1 and 2 only, so what remains is uint16. Strides count
      // samples rather than bytes, so they pass to this call unconverted.
      code = bresenhamScalePixels16Threaded(
          static_cast<uint16_t*>(target.row0()), target.stride(),
          static_cast<const uint16_t*>(source.row0), source.stride, src.width, src.height,
          dst.width, dst.height, src.channels, midFactor, threads);
    }
  }
  // The GIL is held again from here on, as raising a Python exception and copying in finish() need
  // it. A failure throws before finish(), so an out that had to be written through a separate
  // buffer keeps its old contents.
  raiseForCode(code);
  return target.finish();
}

py::tuple scaleI420(const py::array& y, const py::array& u, const py::array& v,
                    const py::object& size, float midFactor, const std::optional<I420Planes>& out) {
  const ImageShape src = checkedLuma(y);
  // A luma plane 5 rows high and 7 wide needs chroma planes of shape (3, 4): the odd last row and
  // column have chroma samples of their own.
  const std::vector<py::ssize_t> srcChroma{chromaLength(src.height), chromaLength(src.width)};
  // checkedImage settles the sample type and rejects empty planes but accepts a third axis;
  // requireShape then demands exactly the two lengths of srcChroma.
  checkedImage(u, "u", false);
  requireShape(u, "u", srcChroma, y);
  checkedImage(v, "v", false);
  requireShape(v, "v", srcChroma, y);
  const Size dst = checkedSize(size);
  const py::dtype bytesType = py::dtype::of<uint8_t>();
  // Each output is tested against the three inputs, not just its own plane: writing the new y over
  // the old u could spoil samples of u that are still to be read.
  const std::vector<py::array> inputs{y, u, v};
  // Chroma lengths follow from the new luma size, not from scaling the old chroma lengths: a
  // result 101 wide has chroma planes 51 wide.
  const std::vector<py::ssize_t> dstChroma{chromaLength(dst.height), chromaLength(dst.width)};
  TargetSamples dstY(plane<0>(out), "out[0]", {dst.height, dst.width}, bytesType, inputs);
  TargetSamples dstU(plane<1>(out), "out[1]", dstChroma, bytesType, inputs);
  TargetSamples dstV(plane<2>(out), "out[2]", dstChroma, bytesType, inputs);
  const SourceSamples srcY = sourceSamples(y), srcU = sourceSamples(u), srcV = sourceSamples(v);
  int code;
  {
    // Just pointers, strides and numbers are used in this block, so other Python threads can run
    // meanwhile; the arrays behind the pointers stay alive in the locals above.
    py::gil_scoped_release unlocked;
    code = bresenhamScaleI420(bytes(dstY), dstY.stride(), bytes(dstU), dstU.stride(), bytes(dstV),
                              dstV.stride(), bytes(srcY), srcY.stride, bytes(srcU), srcU.stride,
                              bytes(srcV), srcV.stride, src.width, src.height, dst.width,
                              dst.height, midFactor);
  }
  raiseForCode(code);
  return py::make_tuple(dstY.finish(), dstU.finish(), dstV.finish());
}

py::tuple scaleNV12(const py::array& y, const py::array& uv, const py::object& size,
                    float midFactor, const std::optional<NV12Planes>& out) {
  const ImageShape src = checkedLuma(y);
  checkedImage(uv, "uv", false);
  // The pair of U and V samples is the third axis, so its length must be 2 exactly, where
  // checkedImage would accept 1 to 4. A frame 640 wide and 480 high needs (240, 320, 2).
  requireShape(uv, "uv", {chromaLength(src.height), chromaLength(src.width), 2}, y);
  const Size dst = checkedSize(size);
  const py::dtype bytesType = py::dtype::of<uint8_t>();
  const std::vector<py::array> inputs{y, uv};
  TargetSamples dstY(plane<0>(out), "out[0]", {dst.height, dst.width}, bytesType, inputs);
  TargetSamples dstUV(plane<1>(out), "out[1]",
                      {chromaLength(dst.height), chromaLength(dst.width), 2}, bytesType, inputs);
  const SourceSamples srcY = sourceSamples(y), srcUV = sourceSamples(uv);
  int code;
  {
    py::gil_scoped_release unlocked;
    code = bresenhamScaleNV12(bytes(dstY), dstY.stride(), bytes(dstUV), dstUV.stride(),
                              bytes(srcY), srcY.stride, bytes(srcUV), srcUV.stride, src.width,
                              src.height, dst.width, dst.height, midFactor);
  }
  raiseForCode(code);
  return py::make_tuple(dstY.finish(), dstUV.finish());
}

constexpr const char* kModuleDoc = R"(Integer-only Bresenham image scaler for numpy arrays.

scale() takes (height, width) or (height, width, channels) arrays of uint8
or uint16 and a size of (width, height), as cv2.resize takes its dsize;
scale_i420() and scale_nv12() scale video frames plane by plane; a Plan is
made once for one shape and called on every image of it. Every call runs
without the GIL.)";

constexpr const char* kScaleDoc = R"(Scales an image to size = (width, height).

image: a (height, width) or (height, width, channels) array of uint8 or
    uint16 with 1 to 4 channels and any strides (slices, steps, negative
    steps, Fortran order, read-only arrays). Each channel is scaled on its
    own, exactly as its plane alone would be.
size: (width, height) of the result, as cv2.resize's dsize; each at least 1.
mid_factor: a destination sample becomes the floor mean of two neighbouring
    source samples once it lies at least this far from the first; values
    below 0.5 (and NaN) count as 0.5.
threads: scale in bands of rows on up to this many threads (0: one per
    hardware thread). The result is the same for any count.
out: an array of the result's shape and dtype to write into (it may be a
    strided view; nothing else of its base array is written). It must not
    overlap image.

Returns a new C-contiguous array of shape (height, width) or (height, width,
channels) and image's dtype, or out.

Raises TypeError for an image that is not a uint8 or uint16 array,
ValueError for a wrong number of dimensions or channels, an empty image, a
size below 1, an out of the wrong shape or dtype, read-only or overlapping
image, or a negative thread count; MemoryError when memory runs out.)";

constexpr const char* kScaleI420Doc = R"(Scales an I420 frame to size = (width, height).

y: the (height, width) uint8 luma plane; u, v: the chroma planes, each
    ((height + 1) // 2, (width + 1) // 2). Any strides.
size, mid_factor: as for scale().
out: three arrays (y, u, v) of the result's shapes to write into, as for
    scale()'s out.

Returns the tuple (y, u, v) of scaled planes; the chroma planes are
((height + 1) // 2, (width + 1) // 2) of the new size. Raises as scale()
does, and ValueError for chroma planes of the wrong shape.)";

constexpr const char* kScaleNV12Doc = R"(Scales an NV12 frame to size = (width, height).

y: the (height, width) uint8 luma plane; uv: the interleaved chroma plane
    as a ((height + 1) // 2, (width + 1) // 2, 2) array (a packed
    (height // 2, width) plane of even size reshapes to that). Any strides.
size, mid_factor: as for scale().
out: two arrays (y, uv) of the result's shapes to write into, as for
    scale()'s out.

Returns the tuple (y, uv) of scaled planes. Raises as scale() does, and
ValueError for a chroma plane of the wrong shape.)";

constexpr const char* kSimdLevelDoc = R"(The SIMD level the scaler uses.

One of "portable", "ssse3", "avx2", "avx512" or "neon": the best the CPU
has, capped by the environment variable BRESENHAM_SCALER_SIMD as read when
the scaler first runs.)";

}  // namespace

// The name _scaler must match the file name of the built extension, as Python looks up the init
// function by it. Arguments after kw_only() can be passed by name only, and a None for out arrives
// in the functions as an empty optional.
PYBIND11_MODULE(_scaler, module) {
  module.doc() = kModuleDoc;
  module.attr("__version__") = bresenhamScalerVersion();
  module.def("scale", &scale, kScaleDoc, "image"_a, "size"_a, py::kw_only(),
             "mid_factor"_a = 0.5f, "threads"_a = 1, "out"_a = py::none());
  module.def("scale_i420", &scaleI420, kScaleI420Doc, "y"_a, "u"_a, "v"_a, "size"_a,
             py::kw_only(), "mid_factor"_a = 0.5f, "out"_a = py::none());
  module.def("scale_nv12", &scaleNV12, kScaleNV12Doc, "y"_a, "uv"_a, "size"_a, py::kw_only(),
             "mid_factor"_a = 0.5f, "out"_a = py::none());
  module.def("simd_level", &bresenhamScalerSimdLevel, kSimdLevelDoc);
  definePlan(module);
}
