// Partial downloads. Where the file system allows, a partial file has no name
// at all until it is complete, so that a download that dies, by any signal,
// even SIGKILL, leaves nothing behind. Elsewhere it is "<entry>.part-XXXXXX"
// beside the entry. Either way it is locked by the download that writes it
// for as long as that download lives, so that a named partial file of a
// download that died tells itself apart from a live one.
#pragma once

#include <string>

#include "cache_folder.h"

namespace lumnet {

struct PartialFile {
    int fd = -1;      // holds the lock; -1 when no partial file could be made
    std::string name; // empty while the file has no name
};

// A new partial file for the entry, created (mode 0600) and locked.
PartialFile CreatePartialFile(const CacheFolder& folder, const std::string& entryName);

// Gives the complete partial file the entry's name, in place of an earlier
// entry of that name; false when it cannot, and then it has no name. The
// descriptor stays open either way.
bool PublishPartialFile(const CacheFolder& folder, PartialFile& partial, const std::string& entryName);

// Takes the partial file's name away, if it has one; the descriptor stays open.
void UnnamePartialFile(const CacheFolder& folder, PartialFile& partial);

// Removes the partial file's name, if it has one, and closes it.
void DiscardPartialFile(const CacheFolder& folder, PartialFile& partial);

// Removes every named partial file of the folder that no live download holds.
void RemoveStalePartialFiles(const CacheFolder& folder);

} // namespace lumnet
