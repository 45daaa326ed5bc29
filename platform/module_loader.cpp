#include "module_loader.h"

#include <dlfcn.h>
#include <limits.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "last_error.h"

namespace platform {

namespace {

// The folder of the shared object that holds this code, absolute and with its
// slash; empty when unknown. The loader keeps the name the object was loaded
// under, which is relative when a host loaded it by a relative path, and the
// host may change its current folder afterwards: so the folder is made
// absolute once, while the object is being loaded.
char gThisLibraryFolder[PATH_MAX];

__attribute__((constructor)) void RememberThisLibrarysFolder()
{
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&RememberThisLibrarysFolder), &info) == 0 || !info.dli_fname) return;
    const char* slash = std::strrchr(info.dli_fname, '/');
    if (!slash) return;
    char folder[PATH_MAX];
    const int written = std::snprintf(folder, sizeof folder, "%.*s", static_cast<int>(slash - info.dli_fname) + 1,
                                      info.dli_fname);
    if (written <= 0 || written >= static_cast<int>(sizeof folder)) return;
    if (folder[0] != '/') {
        char absolute[PATH_MAX];
        if (!realpath(folder, absolute)) return;
        const size_t length = std::strlen(absolute);
        if (length + 2 > sizeof folder) return;
        std::memcpy(folder, absolute, length);
        std::memcpy(folder + length, "/", 2); // realpath drops the final slash
    }
    std::memcpy(gThisLibraryFolder, folder, std::strlen(folder) + 1);
}

// Writes into path the folder of this shared object followed by file. False
// when that folder is unknown or the path does not fit.
bool PathBesideThisLibrary(const char* file, char (&path)[PATH_MAX])
{
    if (gThisLibraryFolder[0] == '\0') return false;
    const int written = std::snprintf(path, sizeof path, "%s%s", gThisLibraryFolder, file);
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
