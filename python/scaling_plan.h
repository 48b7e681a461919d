// The module's Plan: a plan of the C interface for one shape, made once and
// called on every image of that shape.
#pragma once

#include <pybind11/pybind11.h>

// Adds the class Plan to the module.
void definePlan(pybind11::module_& module);
