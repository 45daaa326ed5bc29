// The library's exceptions as the Python classes of lumpda.errors.
#pragma once

#include <pybind11/pybind11.h>

// Makes every lumpda::Error that leaves a bound function raise the
// lumpda.Error subclass that fits it, carrying its status, name and reason.
void RegisterErrorTranslation();
