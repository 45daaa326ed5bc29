// The library's exceptions as the Python classes of lumpda.errors.
#pragma once

#include <pybind11/pybind11.h>

#include <lumpda.hpp>

// The lumpda.Error subclass that fits the library's error, not raised. The
// classes live in Python (lumpda/errors.py), where they also derive from the
// built-in errors that fit (FileNotFoundError, ...); Python chooses one.
pybind11::object PythonErrorOf(const lumpda::Error& error);

// Makes every lumpda::Error that leaves a bound function raise the
// lumpda.Error subclass that fits it, carrying its status, name and reason.
void RegisterErrorTranslation();
