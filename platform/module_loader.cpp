#include "module_loader.h"

#include <dlfcn.h>
#include <limits.h>

#include <cstdio>
#include <cstring>

#include "last_error.h"

namespace platform {

namespace {

// Writes into path the folder of the shared object that holds this code, with
// its slash, followed by file. False when that folder is unknown or the path
// does not fit.
bool PathBesideThisLibrary(const char* file, char (&path)[PATH_MAX])
{
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&PathBesideThisLibrary), &info) == 0 || !info.dli_fname) return false;
    const char* slash = std::strrchr(info.dli_fname, '/');
    if (!slash) return false;
    const int folderLength = static_cast<int>(slash - info.dli_fname) + 1;
    const int written = std::snprintf(path, sizeof path, "%.*s%s", folderLength, info.dli_fname, file);
    return written > 0 && written < static_cast<int>(sizeof path);
}

bool IsPlainName(const char* name)
{
    return *name != '\0' && std::strchr(name, '/') == nullptr;
}

} // namespace

Module* LoadModule(const char* moduleName)
{
    char file[NAME_MAX + 1];
    if (!moduleName || !IsPlainName(moduleName) ||
        std::snprintf(file, sizeof file, "lib%s.so", moduleName) >= static_cast<int>(sizeof file)) {
        SetLastError(kErrorInvalidParameter);
        return nullptr;
    }
    void* handle = nullptr;
    if (char beside[PATH_MAX]; PathBesideThisLibrary(file, beside)) handle = dlopen(beside, RTLD_NOW | RTLD_LOCAL);
    // A plain file name searches the system's library path, never the current folder.
    if (!handle) handle = dlopen(file, RTLD_NOW | RTLD_LOCAL);
    if (!handle) SetLastError(kErrorModNotFound);
    return static_cast<Module*>(handle);
}

void* ModuleEntry(Module* module, const char* entryName)
{
    void* entry = module ? dlsym(module, entryName) : nullptr;
    if (!entry) SetLastError(kErrorProcNotFound);
    return entry;
}

void FreeModule(Module* module)
{
    if (module) dlclose(module);
}

} // namespace platform
