/*
 * Turns a return code of the C scaler into a Python exception carrying the library's own text for
 * it.
 */
#include "return_codes.h"

#include <pybind11/pybind11.h>

#include "bresenham_scaler.h"

namespace py = pybind11;

void raiseForCode(int code) {
  if (code == BRESENHAM_SCALER_OK) return;
  const char* text = bresenhamScalerErrorText(code);
  if (code == BRESENHAM_SCALER_ERROR_OUT_OF_MEMORY) {
    PyErr_SetString(PyExc_MemoryError, text);
    throw py::error_already_set();
  }
  throw py::value_error(text);
}
