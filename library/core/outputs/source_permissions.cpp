// Outputs are never more readable than what they are made from, so that a
// link in an input tree to a private file gives a private output.
#include <sys/stat.h>

#include "document_names.h"
#include "lumpda.hpp"

unsigned lumpda::MostBitsFor(const std::vector<std::string>& sources)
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
