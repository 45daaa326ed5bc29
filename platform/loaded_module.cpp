#include "loaded_module.h"

#include <link.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string_view>

namespace platform {

namespace {

struct Search {
    std::string_view wanted; // "libNAME.so"
    char* path;
    size_t capacity;
    bool found = false;
    bool copied = false;
    uintptr_t mappedAt = 0; // an address of the library's file, for a name that is relative
};

// Whether a loaded object's path names the library: its last component is
// "libNAME.so" or "libNAME.so." followed by a version.
bool NamesLibrary(std::string_view path, std::string_view wanted)
{
    const size_t slash = path.rfind('/');
    const std::string_view file = slash == std::string_view::npos ? path : path.substr(slash + 1);
    return file.substr(0, wanted.size()) == wanted && (file.size() == wanted.size() || file[wanted.size()] == '.');
}

uintptr_t FirstLoadedAddress(const struct dl_phdr_info& info)
{
    for (int i = 0; i < info.dlpi_phnum; ++i)
        if (info.dlpi_phdr[i].p_type == PT_LOAD) return info.dlpi_addr + info.dlpi_phdr[i].p_vaddr;
    return 0;
}

bool CopyName(const char* name, size_t length, Search* search)
{
    if (length >= search->capacity) return false;
    std::memcpy(search->path, name, length);
    search->path[length] = '\0';
    return true;
}

int VisitLoadedObject(struct dl_phdr_info* info, size_t, void* data)
{
    auto* search = static_cast<Search*>(data);
    if (!info->dlpi_name || !NamesLibrary(info->dlpi_name, search->wanted)) return 0;
    search->found = true;
    // The name is the one the library was loaded under; a relative one was
    // taken from the folder current then, which may have changed since.
    if (info->dlpi_name[0] == '/')
        search->copied = CopyName(info->dlpi_name, std::strlen(info->dlpi_name), search); // while the list is held
    else
        search->mappedAt = FirstLoadedAddress(*info);
    return 1;
}

// The absolute name of the file mapped at address, as the system keeps it for
// this process's mappings. False when none is known or it does not fit.
bool MappedFileName(uintptr_t address, Search* search)
{
    FILE* maps = std::fopen("/proc/self/maps", "re");
    if (!maps) return false;
    bool copied = false;
    char line[4096 + 128];
    while (std::fgets(line, sizeof line, maps)) {
        // start-end perms offset device inode name
        unsigned long start = 0, end = 0;
        int nameAt = 0;
        if (std::sscanf(line, "%lx-%lx %*s %*s %*s %*s %n", &start, &end, &nameAt) < 2 || address < start ||
            address >= end)
            continue;
        const char* name = line + nameAt;
        const size_t length = std::strcspn(name, "\n");
        constexpr std::string_view kDeleted = " (deleted)";
        const std::string_view named(name, length);
        if (name[0] == '/' && !named.ends_with(kDeleted)) copied = CopyName(name, length, search);
        break;
    }
    std::fclose(maps);
    return copied;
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
    if (search.found && !search.copied && search.mappedAt != 0) return MappedFileName(search.mappedAt, &search);
    return search.copied;
}

} // namespace platform
