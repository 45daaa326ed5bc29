/*
 * Opens and lists what lies under one archive folder. A name is checked by IsSafeName, then split
 * and walked one openat at a time from root_, each step refusing a link; the result is a
 * descriptor for the caller to close, or -1. List reads a folder through such a descriptor and
 * sorts what it keeps.
 */
#include "archive_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>

#include "lumpda.hpp"
#include "lumpda_batch.hpp"

namespace lumpda::server {

namespace {

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
// Without O_NONBLOCK, opening a named pipe would wait for a writer before OpenFile could see that
// it is no regular file.
constexpr int kFileFlags = O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK;

std::vector<std::string> Components(const std::string& name)
{
    std::vector<std::string> parts;
    size_t start = 0;
    // The <= lets the end of the name count as a separator: "a/" gives "a" and an empty part,
    // which IsSafeName turns down.
    while (start <= name.size()) {
        size_t end = name.find('/', start);
        if (end == std::string::npos) end = name.size();
        parts.push_back(name.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

// Opens each component below `folder` in turn with `lastFlags` for the last;
// the folder's own descriptor stays open.
int OpenBeneath(int folder, const std::vector<std::string>& parts, int lastFlags)
{
    int at = folder;
    for (size_t i = 0; i < parts.size(); ++i) {
        const bool last = i + 1 == parts.size();
        int next = openat(at, parts[i].c_str(), last ? lastFlags : kFolderFlags);
        // Each folder on the way is closed once the next is open or has failed; `folder` itself
        // belongs to the caller.
        if (at != folder) close(at);
        if (next < 0) return -1;
        at = next;
    }
    return at == folder ? fcntl(folder, F_DUPFD_CLOEXEC, 0) : at;
}

bool IsRegularFile(int fd)
{
    struct stat status {};
    return fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
}

} // namespace

bool IsPageName(const std::string& name)
{
    constexpr std::string_view kExtension = ".pda";
    // ".pda" with nothing before it is no page; the check also keeps the iterator below within the
    // name.
    if (name.size() <= kExtension.size()) return false;
    return std::equal(kExtension.begin(), kExtension.end(), name.end() - kExtension.size(),
                      [](char a, char b) { return a == std::tolower(static_cast<unsigned char>(b)); });
}

ArchiveFolder::ArchiveFolder(const std::string& path) : root_(open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
{
    if (root_ < 0)
        throw Error(ERR_OPEN_FAILED, path, "cannot open the archive folder", std::strerror(errno), errno);
}

ArchiveFolder::~ArchiveFolder() { close(root_); }

bool ArchiveFolder::IsSafeName(const std::string& name)
{
    if (name.empty()) return true;
    if (name.find('\0') != std::string::npos) return false;
    for (const std::string& part : Components(name))
        if (part.empty() || part == "." || part == "..") return false;
    return true;
}

int ArchiveFolder::OpenFolder(const std::string& name) const
{
    if (!IsSafeName(name)) return -1;
    // A descriptor of its own, not a duplicate: each listing reads the folder from its start.
    if (name.empty()) return openat(root_, ".", kFolderFlags);
    return OpenBeneath(root_, Components(name), kFolderFlags);
}

int ArchiveFolder::OpenFile(const std::string& name) const
{
    if (name.empty() || !IsSafeName(name)) return -1;
    int fd = OpenBeneath(root_, Components(name), kFileFlags);
    // Checked on the open descriptor, so the file tested is the one returned even if the name
    // changes meanwhile.
    if (fd >= 0 && !IsRegularFile(fd)) {
        close(fd);
        return -1;
    }
    return fd;
}

bool ArchiveFolder::List(const std::string& name, FolderListing& listing) const
{
    int fd = OpenFolder(name);
    if (fd < 0) return false;
    // On success the stream owns fd and closedir closes it; a failed fdopendir leaves it to be
    // closed here.
    DIR* folder = fdopendir(fd);
    if (!folder) {
        close(fd);
        return false;
    }
    listing = {};
    while (const dirent* entry = readdir(folder)) {
        const std::string entryName = entry->d_name;
        if (entryName.empty() || entryName[0] == '.') continue;
        struct stat status {};
        // A link is judged as itself, neither folder nor regular file; an entry gone since readdir
        // is passed over.
        if (fstatat(fd, entry->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (S_ISDIR(status.st_mode)) listing.folders.push_back(entryName);
        else if (S_ISREG(status.st_mode) && IsPageName(entryName)) listing.pages.push_back(entryName);
    }
    closedir(folder);
    std::sort(listing.pages.begin(), listing.pages.end(), NaturalLess);
    std::sort(listing.folders.begin(), listing.folders.end(), NaturalLess);
    return true;
}

} // namespace lumpda::server
