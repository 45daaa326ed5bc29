#include "source_permissions.h"

#include <sys/stat.h>

#include "document_names.h"

mode_t MostPermissionBitsFor(const std::vector<std::string>& sources)
{
    constexpr mode_t kReadersBeyondOwner = S_IRGRP | S_IROTH;
    mode_t bits = 07777;
    for (const std::string& source : sources) {
        struct stat s {};
        if (!NamesLocalFile(source) || stat(LocalPath(source).c_str(), &s) != 0) continue;
        bits &= ~(kReadersBeyondOwner & ~s.st_mode);
    }
    return bits;
}
