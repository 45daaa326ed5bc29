// Counts the references this process holds on a library through dlopen and
// dlclose, so that a test can see whether the driver gives back every
// reference it takes (a loaded library's mapping cannot tell: the dynamic
// linker may keep a library mapped after its last dlclose), and the searches
// for a library, found or not, so that it can see how often the driver looks.
#pragma once

#include <string>

// References taken and not yet given back on libraries whose file name ends
// in `fileName` ("liblumnet.so"), since the program started.
int ModuleReferences(const std::string& fileName);
// Calls of dlopen, successful or not, for files whose name ends in `fileName`.
int ModuleSearches(const std::string& fileName);
