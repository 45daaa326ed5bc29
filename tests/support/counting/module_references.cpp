// The test program's own dlopen and dlclose come first in the lookup of every
// library it loads, the driver included: they count, then call the real ones.
#include "module_references.h"

#include <dlfcn.h>

#include <map>
#include <mutex>

namespace {

// One lock guards all three maps, because libraries can be opened and closed on several threads at
// once.
struct References {
    std::mutex mutex;
    std::map<void*, std::string> names;       // by handle
    std::map<std::string, int> counts;        // by file name
    std::map<std::string, int> searches;      // by file name
};

References& TheReferences()
{
    // Built on first use, so a dlopen made while static objects are still being constructed
    // already finds it.
    static References references;
    return references;
}

template <typename Fn>
Fn NextDefinition(const char* name)
{
    return reinterpret_cast<Fn>(dlsym(RTLD_NEXT, name));
}

bool EndsWith(const std::string& text, const std::string& end)
{
    // The size test comes first, since the subtraction would wrap for a shorter text.
    // "lib/liblumnet.so" (16) is compared with "liblumnet.so" (12) from position 4.
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

int Total(const std::map<std::string, int>& counts, const std::string& fileName)
{
    std::lock_guard lock(TheReferences().mutex);
    int total = 0;
    for (const auto& [name, count] : counts)
        if (EndsWith(name, fileName)) total += count;
    return total;
}

} // namespace

extern "C" __attribute__((visibility("default"))) void* dlopen(const char* file, int mode)
{
    static const auto next = NextDefinition<void* (*)(const char*, int)>("dlopen");
    // Called before the lock is taken: a library's initialisers run inside it and may call dlopen
    // again, which would deadlock on this mutex.
    void* handle = next(file, mode);
    // A null file asks for the program itself and has no name to count under.
    if (file) {
        References& r = TheReferences();
        std::lock_guard lock(r.mutex);
        ++r.searches[file];
        if (handle) {
            r.names[handle] = file;
            ++r.counts[file];
        }
    }
    return handle;
}

extern "C" __attribute__((visibility("default"))) int dlclose(void* handle)
{
    static const auto next = NextDefinition<int (*)(void*)>("dlclose");
    {
        References& r = TheReferences();
        std::lock_guard lock(r.mutex);
        // Looked up before the real close, after which another dlopen could be given the same
        // handle value.
        if (auto found = r.names.find(handle); found != r.names.end()) --r.counts[found->second];
    }
    return next(handle);
}

int ModuleReferences(const std::string& fileName) { return Total(TheReferences().counts, fileName); }

int ModuleSearches(const std::string& fileName) { return Total(TheReferences().searches, fileName); }
