// Finding the file of a library that is loaded in this process.
#pragma once

#include <cstddef>

namespace platform {

// Writes into path (capacity bytes, terminator included) the file name of the
// loaded library of a module name: "ruredori" is libruredori.so or
// libruredori.so.<version>, whichever copy this process loaded. False when no
// such library is loaded or its name does not fit.
bool GetLoadedModuleFileName(const char* moduleName, char* path, size_t capacity);

} // namespace platform
