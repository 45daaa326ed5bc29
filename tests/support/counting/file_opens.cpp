// The test program's own open() comes first in the lookup of every library it
// loads, the driver included: it counts, then calls the next one.
#include "file_opens.h"

#include <dlfcn.h>
#include <fcntl.h>

#include <cstdarg>
#include <map>
#include <mutex>

namespace {

struct Opens {
    std::mutex mutex;
    std::map<std::string, int> byPath;
};

Opens& TheOpens()
{
    static Opens opens;
    return opens;
}

bool TakesMode(int flags) { return (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE; }

} // namespace

extern "C" __attribute__((visibility("default"))) int open(const char* path, int flags, ...)
{
    static const auto next = reinterpret_cast<int (*)(const char*, int, ...)>(dlsym(RTLD_NEXT, "open"));
    mode_t mode = 0;
    if (TakesMode(flags)) {
        va_list arguments;
        va_start(arguments, flags);
        mode = va_arg(arguments, mode_t);
        va_end(arguments);
    }
    {
        Opens& opens = TheOpens();
        std::lock_guard lock(opens.mutex);
        ++opens.byPath[path];
    }
    return next(path, flags, mode);
}

int FileOpens(const std::string& part)
{
    Opens& opens = TheOpens();
    std::lock_guard lock(opens.mutex);
    int total = 0;
    for (const auto& [path, count] : opens.byPath)
        if (path.find(part) != std::string::npos) total += count;
    return total;
}
