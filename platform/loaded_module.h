// Finding the file of a library that is loaded in this process.
#pragma once

#include <cstddef>

namespace platform {

// Writes into path (capacity bytes, terminator included) the absolute file
// name of the loaded library of a module name: "ruredori" is libruredori.so or
// libruredori.so.<version>, whichever copy this process loaded. A library
// loaded under a relative name is named by the file the system mapped, not by
// that name from the current folder. False when no such library is loaded or
// its name is unknown or does not fit.
bool GetLoadedModuleFileName(const char* moduleName, char* path, size_t capacity);

} // namespace platform
