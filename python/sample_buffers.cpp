/*
 * Checks numpy arrays and turns them into the row pointer and sample stride that the scaler's C
 * functions take. checkedImage() must come before sourceSamples(), as the layout helpers read axes
 * 0 and 1 without testing that they exist. isPassable() decides whether an array can be used in
 * place or needs a packed buffer: sourceSamples() copies into one before scaling, while
 * TargetSamples has the scaler fill one and copies it out in finish().
 */
#include "sample_buffers.h"

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <string>

#include <pybind11/stl.h>

namespace {

constexpr int kMaxChannels = 4;
// Enough for any view made by slicing; beyond it numpy gives up and the
// arrays count as overlapping.
constexpr long kOverlapWork = 1 << 20;

py::module_ numpy() { return py::module_::import("numpy"); }

// The bounds are tested before the cast, because a numpy length can exceed what an int holds.
int checkedLength(py::ssize_t length, const char* name, const py::array& array) {
  if (length < 1)
    throw py::value_error(std::string(name) + " is empty: shape " + describe(array.attr("shape")));
  if (length > INT_MAX)
    throw py::value_error(std::string(name) + " is too large: shape " +
                          describe(array.attr("shape")));
  return static_cast<int>(length);
}

int channelsOf(const py::array& array) {
  return array.ndim() == 3 ? static_cast<int>(array.shape(2)) : 1;
}

// Aligned samples, interleaved channels, whole pixels side by side and rows
// that neither overlap nor split a sample. The strides of axes of length 1
// do not matter.
bool isPassable(const py::array& array) {
  const py::ssize_t item = array.itemsize();
  const py::ssize_t channels = channelsOf(array);
  // The bytes of one row's pixels: 5 pixels of 3 uint16 channels take 30.
  const py::ssize_t rowBytes = array.shape(1) * channels * item;
  if (reinterpret_cast<std::uintptr_t>(array.data()) % item != 0) return false;
  if (channels > 1 && array.strides(2) != item) return false;
  if (array.shape(1) > 1 && array.strides(1) != channels * item) return false;
  // The absolute value lets images flipped upside down through with their negative stride. With
  // rows of 30 bytes, strides of 32 and -32 pass, but 28 would overlap and 33 would split a 2-byte
  // sample.
  if (array.shape(0) > 1 &&
      (array.strides(0) % item != 0 || std::llabs(array.strides(0)) < rowBytes))
    return false;
  return true;
}

// Converts bytes to samples: 32 bytes of uint16 make a stride of 16. The division is exact for
// arrays that isPassable accepted. For a single row numpy's stride means nothing, so the packed
// row length is used.
std::ptrdiff_t sampleStride(const py::array& array) {
  if (array.shape(0) > 1) return array.strides(0) / array.itemsize();
  return array.shape(1) * channelsOf(array);
}

bool overlaps(const py::array& a, const py::array& b) {
  const py::module_ np = numpy();
  // Compares just the address ranges, which is cheap; a false settles it, while a true may still
  // be two interleaved views that share no byte.
  if (!np.attr("may_share_memory")(a, b).cast<bool>()) return false;
  try {
    return np.attr("shares_memory")(a, b, py::arg("max_work") = kOverlapWork).cast<bool>();
  } catch (const py::error_already_set& error) {
    if (!error.matches(np.attr("TooHardError"))) throw;
    return true;
  }
}

}  // namespace

std::string describe(const py::handle& value) { return py::repr(value).cast<std::string>(); }

ImageShape checkedImage(const py::array& array, const char* name, bool allow16) {
  const py::dtype dtype = array.dtype();
  const bool native = dtype.attr("isnative").cast<bool>();
  const bool sampleType =
      dtype.kind() == 'u' && (dtype.itemsize() == 1 || (allow16 && dtype.itemsize() == 2));
  if (!sampleType || !native)
    throw py::type_error(std::string(name) + " must be " +
                         (allow16 ? "uint8 or uint16" : "uint8") +
                         (native ? "" : " in native byte order") + ", not " + describe(dtype));
  if (array.ndim() != 2 && array.ndim() != 3)
    throw py::value_error(std::string(name) +
                          " must have 2 or 3 dimensions (height, width[, channels]), not shape " +
                          describe(array.attr("shape")));
  const int channels = channelsOf(array);
  if (channels < 1 || channels > kMaxChannels)
    throw py::value_error(std::string(name) + " must have 1 to 4 channels, not shape " +
                          describe(array.attr("shape")));
  return {checkedLength(array.shape(0), name, array), checkedLength(array.shape(1), name, array),
          channels};
}

std::vector<py::ssize_t> numpyShape(int height, int width, int channels, bool planar) {
  if (planar) return {height, width};
  return {height, width, channels};
}

SourceSamples sourceSamples(const py::array& array) {
  // A copy, not ascontiguousarray, which passes unaligned samples through.
  const py::array samples = isPassable(array) ? array : py::array(array.attr("copy")("C"));
  // The array travels with the pointer because it keeps the memory alive; a copy would otherwise
  // be freed at return.
  return {samples, samples.data(), sampleStride(samples)};
}

TargetSamples::TargetSamples(const std::optional<py::array>& out, const char* name,
                             const std::vector<py::ssize_t>& shape, const py::dtype& dtype,
                             const std::vector<py::array>& inputs) {
  if (out) {
    const py::array& target = *out;
    const std::vector<py::ssize_t> given(target.shape(), target.shape() + target.ndim());
    if (given != shape)
      throw py::value_error(std::string(name) + " has shape " +
                            describe(target.attr("shape")) + ", not the " +
                            describe(py::tuple(py::cast(shape))) + " of the result");
    if (!target.dtype().equal(dtype))
      throw py::value_error(std::string(name) + " has dtype " + describe(target.dtype()) +
                            ", not the input's " + describe(dtype));
    if (!target.writeable()) throw py::value_error(std::string(name) + " is read-only");
    for (const py::array& input : inputs)
      if (overlaps(target, input))
        throw py::value_error(std::string(name) + " overlaps the input");
    result_ = target;
  }
  // written_ is what the scaler fills and result_ what the caller gets; they are the same array
  // unless out has a layout that the C interface cannot write.
  written_ = out && isPassable(*out) ? *out : py::array(dtype, shape);
  if (!out) result_ = written_;
  row0_ = written_.mutable_data();
  stride_ = sampleStride(written_);
}

py::array TargetSamples::finish() {
  // An identity test, not a comparison of contents: two different arrays mean that the samples
  // must still be spread over out's strides.
  if (!written_.is(result_)) numpy().attr("copyto")(result_, written_);
  return result_;
}
