/*
 * Carries library errors into Python: a registered translator rethrows the pending exception, and
 * a lumpda::Error becomes an object built by lumpda.errors and set as the current error.
 */
#include "python_errors.h"

#include <exception>

#include <lumpda.hpp>

namespace py = pybind11;

py::object PythonErrorOf(const lumpda::Error& error)
{
    return py::module_::import("lumpda.errors")
        .attr("from_library")(error.what(), error.status(), error.statusName(), error.document(), error.problem(),
                              error.reason(), error.errorNumber());
}

namespace {

void RaiseLibraryError(const lumpda::Error& error)
{
    try {
        py::object exception = PythonErrorOf(error);
        PyErr_SetObject(reinterpret_cast<PyObject*>(Py_TYPE(exception.ptr())), exception.ptr());
    } catch (py::error_already_set& failure) {
        // The import or the factory failed, so its own Python error becomes the pending one.
        failure.restore();
    }
}

} // namespace

void RegisterErrorTranslation()
{
    py::register_exception_translator([](std::exception_ptr pending) {
        try {
            // Other exception types leave this lambda again, and pybind11 offers them to the next
            // translator.
            if (pending) std::rethrow_exception(pending);
        } catch (const lumpda::Error& error) {
            RaiseLibraryError(error);
        }
    });
}
