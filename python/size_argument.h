// A size argument, (width, height): any sequence of two ints (a tuple, a
// list, numpy integers), as cv2.resize takes its dsize.
#pragma once

#include <utility>

#include <pybind11/pybind11.h>

namespace py = pybind11;

using SizeArgument = std::pair<long long, long long>;

// The two lengths of `value`, or a short TypeError naming the argument
// `name` (never the whole call, whose image would fill the screen). Lengths
// beyond long long are clamped, for the range check to name them.
SizeArgument sizeArgument(const py::object& value, const char* name);
