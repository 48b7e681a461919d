/*
 * Turns a Python argument into two long longs, or throws a TypeError that names the argument and
 * the types found in it. The container is checked first, then its length, then the items from left
 * to right, so the first fault decides the message. Zero and negative lengths pass through.
 */
#include "size_argument.h"

#include <climits>
#include <string>

namespace {

std::string typeName(const py::handle& value) {
  return py::str(py::type::handle_of(value).attr("__name__")).cast<std::string>();
}

[[noreturn]] void refuse(const char* name, const std::string& given) {
  throw py::type_error(std::string(name) + " must be (width, height), a sequence of two ints, not " +
                       given);
}

long long length(const py::handle& item, const char* name, const py::object& value) {
  // Python ints and whatever has __index__ (numpy's integers); not floats.
  PyObject* index = PyNumber_Index(item.ptr());
  if (index == nullptr) {
    // The failed conversion leaves a Python error set, which is cleared so that only the one
    // thrown by refuse is raised.
    PyErr_Clear();
    refuse(name, "a " + typeName(value) + " holding " + typeName(item));
  }
  int overflow = 0;
  const long long result = PyLong_AsLongLongAndOverflow(index, &overflow);
  Py_DECREF(index);
  // On overflow the result is -1 with no error set, so the sign is taken from `overflow`: 2**70
  // gives LLONG_MAX.
  if (overflow != 0) return overflow > 0 ? LLONG_MAX : LLONG_MIN;
  return result;
}

}  // namespace

SizeArgument sizeArgument(const py::object& value, const char* name) {
  // Both types are sequences too: without this test b"ab" would be read as (97, 98).
  if (py::isinstance<py::str>(value) || py::isinstance<py::bytes>(value) ||
      !PySequence_Check(value.ptr()))
    refuse(name, typeName(value));
  const py::sequence items = py::reinterpret_borrow<py::sequence>(value);
  const size_t count = items.size();
  if (count != 2)
    refuse(name, "a " + typeName(value) + " of " + std::to_string(count) +
                     (count == 1 ? " item" : " items"));
  return {length(items[0], name, value), length(items[1], name, value)};
}
