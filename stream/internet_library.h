// The internet library (liblumnet.so), loaded for each stream that needs it.
#pragma once

#include "module_loader.h"

// A new reference to the internet library, or null. The first failure to load
// it is remembered for the whole process: no later call searches for it again,
// and threads that ask at the same moment search once between them.
platform::Module* LoadInternetLibrary();

// True once loading the internet library has failed in this process.
bool InternetLibraryLoadFailed();

// An entry of the library, typed by the declaration it stands for; null when
// the library is null or lacks it.
template <typename Function>
Function* InternetEntry(platform::Module* library, const char* name)
{
    return reinterpret_cast<Function*>(platform::ModuleEntry(library, name));
}
