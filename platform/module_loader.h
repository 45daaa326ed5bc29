// Loading optional libraries of the driver (stream modules, the internet
// library) by module name, and looking up their entries.
#pragma once

namespace platform {

struct Module; // an open dlopen handle

// Loads the library of a module name: "roradad" is libroradad.so. It is looked
// up first in the folder of the library that holds this code (liblumpda.so),
// as that folder was when the library was loaded, by its absolute path; then
// in the system's library path; never in the current directory. Returns null
// with the last error set when it cannot be loaded.
Module* LoadModule(const char* moduleName);

// The address of an exported entry, or null with the last error set.
void* ModuleEntry(Module* module, const char* entryName);

// Releases one reference to the library.
void FreeModule(Module* module);

} // namespace platform
