// numpy arrays as the C interface takes them: samples of one type with
// interleaved channels, whole pixels side by side, and rows a whole number
// of samples apart (the C strides count samples, numpy's count bytes).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include <pybind11/numpy.h>

namespace py = pybind11;

// What a value looks like in a message: its repr().
std::string describe(const py::handle& value);

// Height, width and channels of an image the C interface accepts.
struct ImageShape {
  int height;
  int width;
  int channels;
};

// Checks that `array` is a 2-D or 3-D array of 1 to 4 channels of the
// allowed sample types (uint16 only with `allow16`), and returns its shape.
// Messages name the argument and what it was.
ImageShape checkedImage(const py::array& array, const char* name, bool allow16);

// The numpy shape of an image of this height, width and channels; `planar`
// drops the channel axis, as a 2-D input's output does.
std::vector<py::ssize_t> numpyShape(int height, int width, int channels, bool planar);

// Samples the C interface reads: the array itself when its layout allows,
// else a packed copy of it.
struct SourceSamples {
  py::array array;
  const void* row0;
  std::ptrdiff_t stride;
};
SourceSamples sourceSamples(const py::array& array);

// Where the C interface writes: `out` itself when its layout allows, else a
// new packed array that finish() copies into `out`. Without `out`, a new
// C-contiguous array, which is also the result.
class TargetSamples {
 public:
  TargetSamples(const std::optional<py::array>& out, const char* name,
                const std::vector<py::ssize_t>& shape, const py::dtype& dtype,
                const std::vector<py::array>& inputs);
  void* row0() const { return row0_; }
  std::ptrdiff_t stride() const { return stride_; }
  // The array the caller gets back, filled.
  py::array finish();

 private:
  py::array result_;
  py::array written_;
  void* row0_;
  std::ptrdiff_t stride_;
};
