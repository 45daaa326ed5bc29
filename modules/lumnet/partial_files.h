// Partial downloads: "<entry>.part-XXXXXX" beside the entry, locked by the
// download that writes it for as long as that download lives, so that the
// partial file of a download that died tells itself apart from a live one.
#pragma once

#include <string>

#include "cache_folder.h"

namespace lumnet {

struct PartialFile {
    int fd = -1; // holds the lock; -1 when no partial file could be made
    std::string name;
};

// A new partial file for the entry, created (mode 0600) and locked.
PartialFile CreatePartialFile(const CacheFolder& folder, const std::string& entryName);

// Removes every partial file of the folder that no live download holds.
void RemoveStalePartialFiles(const CacheFolder& folder);

} // namespace lumnet
