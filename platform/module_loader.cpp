#include "module_loader.h"

#include <dlfcn.h>

#include <cstring>
#include <string>

#include "last_error.h"

namespace platform {

namespace {

// The folder of the shared object that holds this function, with its slash.
std::string OwnFolder()
{
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&OwnFolder), &info) == 0 || !info.dli_fname) return {};
    const char* slash = std::strrchr(info.dli_fname, '/');
    if (!slash) return {};
    return std::string(info.dli_fname, static_cast<size_t>(slash - info.dli_fname) + 1);
}

bool IsPlainName(const char* name)
{
    return *name != '\0' && std::strchr(name, '/') == nullptr;
}

} // namespace

Module* LoadModule(const char* moduleName)
{
    if (!moduleName || !IsPlainName(moduleName)) {
        SetLastError(kErrorInvalidParameter);
        return nullptr;
    }
    const std::string file = std::string("lib") + moduleName + ".so";
    void* handle = nullptr;
    if (const std::string folder = OwnFolder(); !folder.empty())
        handle = dlopen((folder + file).c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL); // system library path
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
