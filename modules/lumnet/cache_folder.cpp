#include "cache_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "sha256.h"

namespace lumnet {

namespace {

constexpr const char* kCacheSubfolder = "/lumpda";
constexpr mode_t kPrivateFolderMode = 0700;
constexpr mode_t kWritableByOthers = S_IWGRP | S_IWOTH;
constexpr int kEntryOpenFlags = O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY;

std::string HomeFolder()
{
    if (const char* home = std::getenv("HOME"); home && *home == '/') return home;
    passwd entry {};
    passwd* user = nullptr;
    char text[4096];
    if (getpwuid_r(getuid(), &entry, text, sizeof text, &user) == 0 && user && user->pw_dir) return user->pw_dir;
    return {};
}

// $XDG_CACHE_HOME when it is an absolute path, else ~/.cache.
std::string CacheBase()
{
    if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg && *xdg == '/') return xdg;
    const std::string home = HomeFolder();
    return home.empty() ? std::string() : home + "/.cache";
}

bool MakeFolder(const std::string& path)
{
    return mkdir(path.c_str(), kPrivateFolderMode) == 0 || errno == EEXIST;
}

// The cache folder's descriptor, the folder (and its base) made first when
// missing; -1 when it cannot be opened as a real folder.
int OpenFolder(const std::string& base)
{
    constexpr int kFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
    const std::string path = base + kCacheSubfolder;
    const int fd = open(path.c_str(), kFlags);
    if (fd >= 0 || errno != ENOENT) return fd;
    if (!MakeFolder(base) || !MakeFolder(path)) return -1;
    return open(path.c_str(), kFlags);
}

// What the cache serves: what this user's downloads leave, and nothing that
// someone else made, can change or has linked in from elsewhere. No link at
// all is an entry that another download replaced after it was opened: what
// is open is still the whole copy that download renamed into place.
bool IsTrustedEntry(const struct stat& info)
{
    return S_ISREG(info.st_mode) && info.st_uid == geteuid() && (info.st_mode & kWritableByOthers) == 0 &&
           info.st_nlink <= 1;
}

} // namespace

std::optional<CacheFolder> CacheFolder::Open()
{
    const std::string base = CacheBase();
    const int fd = base.empty() ? -1 : OpenFolder(base);
    if (fd < 0) return std::nullopt;
    CacheFolder folder(fd);
    struct stat info {};
    if (fstat(fd, &info) != 0 || info.st_uid != geteuid()) return std::nullopt;
    if ((info.st_mode & 077) == 0) return folder;
    // Narrowed before it is emptied, so that nothing new arrives meanwhile.
    if (fchmod(fd, kPrivateFolderMode) != 0) return std::nullopt;
    if ((info.st_mode & kWritableByOthers) != 0 && !folder.RemoveEverything()) return std::nullopt;
    return folder;
}

CacheFolder::~CacheFolder()
{
    if (fd_ >= 0) close(fd_);
}

std::string CacheFolder::EntryName(const std::string& canonicalUrl) { return Sha256Hex(canonicalUrl); }

int CacheFolder::OpenEntry(const std::string& name) const
{
    // Opened without waiting, so that a FIFO cannot block, and then judged
    // by what the open reached.
    const int fd = openat(fd_, name.c_str(), kEntryOpenFlags);
    if (fd < 0) return -1;
    struct stat info {};
    if (fstat(fd, &info) != 0 || !IsTrustedEntry(info)) {
        close(fd);
        return -1;
    }
    return fd;
}

std::optional<std::vector<std::string>> CacheFolder::Names() const
{
    // A descriptor of its own, so that reading the folder moves no shared position.
    const int listing = openat(fd_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing < 0) return std::nullopt;
    DIR* folder = fdopendir(listing);
    if (!folder) {
        close(listing);
        return std::nullopt;
    }
    std::vector<std::string> names;
    for (;;) {
        errno = 0; // the end and a failure both return null
        const dirent* entry = readdir(folder);
        if (!entry) break;
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            names.emplace_back(entry->d_name);
    }
    const bool complete = errno == 0;
    closedir(folder);
    if (!complete) return std::nullopt;
    return names;
}

// Every file goes; an empty subfolder too. A subfolder that cannot be emptied
// this way stays: only regular files are ever served.
bool CacheFolder::RemoveEverything() const
{
    const std::optional<std::vector<std::string>> names = Names();
    if (!names) return false;
    for (const std::string& name : *names) {
        if (unlinkat(fd_, name.c_str(), 0) == 0 || errno == ENOENT) continue;
        if (errno != EISDIR) return false;
        unlinkat(fd_, name.c_str(), AT_REMOVEDIR);
    }
    return true;
}

} // namespace lumnet
