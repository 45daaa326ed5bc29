#include "module_entries.h"

#include <dlfcn.h>

#include "lumpda.hpp"
#include "program_folder.h"

// dlopen itself rather than the driver's module loader: its message names
// the library that is missing (the module, or an engine the module needs),
// which is what the user has to install.
void* ModuleEntry(const char* module, const char* entry, const std::string& purpose, std::string& problem)
{
    const std::string path = FromProgramFolder(PDATOOL_MODULES_FROM_BIN "/") + module;
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    void* found = handle ? dlsym(handle, entry) : nullptr;
    if (!found) {
        const char* reason = dlerror();
        problem = "cannot load " + purpose + " (" + (reason ? reason : lumpda::DisplayName(path)) +
                  "): install pdatool again with its modules and their libraries";
    }
    return found;
}
