// Outputs are never more readable than what they are made from, so that a
// link in an input tree to a private file, or to a file in a private
// folder, gives a private output.
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <map>
#include <memory>

#include "document_names.h"
#include "lumpda.hpp"

namespace {

// Who besides the owner may read a file.
struct Readers {
    bool group = false; // the members of its group
    bool others = false;
};

// The folders met so far by their resolved paths, each looked at once for
// all the sources under it (a folder of many pages); absent: it could not be.
using Folders = std::map<std::string, struct stat>;

const struct stat* FolderAt(const std::string& path, Folders& folders)
{
    if (auto known = folders.find(path); known != folders.end()) return &known->second;
    struct stat folder {};
    if (stat(path.c_str(), &folder) != 0) return nullptr;
    return &folders.emplace(path, folder).first->second;
}

// Who besides the owner may read the file at the resolved path: its own
// read bits, and the search bits of every folder on the way to it.
Readers ReadersOf(const std::string& resolved, const struct stat& file, Folders& folders)
{
    Readers readers{(file.st_mode & S_IRGRP) != 0, (file.st_mode & S_IROTH) != 0};
    for (size_t slash = resolved.find('/', 1); slash != std::string::npos; slash = resolved.find('/', slash + 1)) {
        const struct stat* found = FolderAt(resolved.substr(0, slash), folders);
        if (!found) return {};
        const struct stat& folder = *found;
        const bool groupPasses = folder.st_gid == file.st_gid ? (folder.st_mode & S_IXGRP) != 0
                                                               : (folder.st_mode & S_IXOTH) != 0;
        readers.group = readers.group && groupPasses;
        readers.others = readers.others && (folder.st_mode & S_IXOTH) != 0;
    }
    const struct stat* top = FolderAt("/", folders);
    if (!top || (top->st_mode & S_IXOTH) == 0) return {};
    return readers;
}

} // namespace

unsigned lumpda::MostBitsFor(const std::vector<std::string>& sources)
{
    // The output's group is the running user's: its members may read it
    // only where they could read every source, as members of the source's
    // group or as anybody.
    mode_t bits = 07777;
    Folders folders;
    for (const std::string& source : sources) {
        if (!NamesLocalFile(source)) continue;
        std::unique_ptr<char, decltype(&std::free)> resolved(realpath(LocalPath(source).c_str(), nullptr), &std::free);
        struct stat file {};
        if (!resolved || stat(resolved.get(), &file) != 0) continue; // its reading fails, not its output
        const Readers readers = ReadersOf(resolved.get(), file, folders);
        if (!readers.others) bits &= ~S_IRWXO;
        if (!readers.others && !(readers.group && file.st_gid == getegid())) bits &= ~S_IRWXG;
    }
    return bits;
}
