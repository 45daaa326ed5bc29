#include "loaded_module.h"

#include <link.h>

#include <cstring>
#include <string_view>

namespace platform {

namespace {

struct Search {
    std::string_view wanted; // "libNAME.so"
    char* path;
    size_t capacity;
    bool copied = false;
};

// Whether a loaded object's path names the library: its last component is
// "libNAME.so" or "libNAME.so." followed by a version.
bool NamesLibrary(std::string_view path, std::string_view wanted)
{
    const size_t slash = path.rfind('/');
    const std::string_view file = slash == std::string_view::npos ? path : path.substr(slash + 1);
    return file.substr(0, wanted.size()) == wanted && (file.size() == wanted.size() || file[wanted.size()] == '.');
}

int VisitLoadedObject(struct dl_phdr_info* info, size_t, void* data)
{
    auto* search = static_cast<Search*>(data);
    if (!info->dlpi_name || !NamesLibrary(info->dlpi_name, search->wanted)) return 0;
    // The name is copied while the loader's list is held: it lives only as long
    // as the library stays loaded.
    const size_t length = std::strlen(info->dlpi_name);
    if (length < search->capacity) {
        std::memcpy(search->path, info->dlpi_name, length + 1);
        search->copied = true;
    }
    return 1;
}

} // namespace

bool GetLoadedModuleFileName(const char* moduleName, char* path, size_t capacity)
{
    char wanted[256];
    const size_t nameLength = std::strlen(moduleName);
    if (nameLength + sizeof "lib.so" > sizeof wanted) return false;
    std::memcpy(wanted, "lib", 3);
    std::memcpy(wanted + 3, moduleName, nameLength);
    std::memcpy(wanted + 3 + nameLength, ".so", 3);
    Search search{std::string_view(wanted, nameLength + 6), path, capacity};
    dl_iterate_phdr(VisitLoadedObject, &search);
    return search.copied;
}

} // namespace platform
