#include "calls.h"

#include <exception>
#include <new>

#include "base/errors.h"
#include "base/failure_table.h"

namespace py = pybind11;

namespace {

// The package's exception for `failure`, raised in the interpreter.
void Raise(const Exception& failure) {
  py::list parts;
  for (const FailurePart& part : failure.Parts) parts.append(py::bytes(part.Value));
  const py::object row = failure.Row ? py::object(py::int_(failure.Row - FailureTable)) : py::object(py::none());
  const py::object made =
      py::module_::import("spr2bmp").attr("_failure")(failure.Kind, py::bytes(failure.Message), parts, row);
  PyErr_SetObject(reinterpret_cast<PyObject*>(Py_TYPE(made.ptr())), made.ptr());
}

}  // namespace

void TranslateFailures() {
  py::register_exception_translator([](std::exception_ptr thrown) {
    try {
      std::rethrow_exception(thrown);
    } catch (const Exception& failure) {
      Raise(failure);
    } catch (const std::bad_alloc&) {
      Raise(EOutOfMemory(nullptr));
    } catch (const os::Interrupted&) {
      // The interpreter's own handler, which the interrupt was handed on
      // to, raises KeyboardInterrupt on the main thread; other threads
      // raise it themselves, as their call ended by it too.
      if (PyErr_CheckSignals() == 0) PyErr_SetNone(PyExc_KeyboardInterrupt);
    }
  });
}

py::tuple FailureRows() {
  py::list rows;
  for (const FailureKind& row : FailureTable) rows.append(py::make_tuple(row.Kind, row.Message));
  return py::tuple(rows);
}
