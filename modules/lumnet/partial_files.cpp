#include "partial_files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace lumnet {

namespace {

constexpr const char* kPartialMark = ".part-";
constexpr size_t kSuffixLength = 6;
constexpr int kCreateAttempts = 100;
constexpr mode_t kPartialMode = S_IRUSR | S_IWUSR;

// Six letters or digits that no one can guess.
std::string RandomSuffix()
{
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    unsigned char bytes[kSuffixLength] = {};
    if (getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) return {};
    std::string suffix;
    for (unsigned char byte : bytes) suffix.push_back(kAlphabet[byte % (sizeof kAlphabet - 1)]);
    return suffix;
}

// True when name in the folder is still the file open on fd.
bool NameHoldsFile(const CacheFolder& folder, const std::string& name, int fd)
{
    struct stat named {}, open {};
    return fstatat(folder.fd(), name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && fstat(fd, &open) == 0 &&
           named.st_dev == open.st_dev && named.st_ino == open.st_ino;
}

void Lock(int fd)
{
    // Where the file system has no locks, a sweep cannot take the file either.
    while (flock(fd, LOCK_EX) != 0 && errno == EINTR) {
    }
}

void RemoveIfStale(const CacheFolder& folder, const std::string& name)
{
    const int fd = openat(folder.fd(), name.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return;
    struct stat info {};
    // The lock is free only when the download that held it is gone.
    if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && flock(fd, LOCK_EX | LOCK_NB) == 0 &&
        NameHoldsFile(folder, name, fd))
        unlinkat(folder.fd(), name.c_str(), 0);
    close(fd);
}

// An unnamed file in the folder, given a name only once it is complete
// (linkat through /proc/self/fd, which needs no privilege); -1 where the file
// system or a missing /proc does not allow it.
int CreateUnnamedFile(const CacheFolder& folder)
{
    static const bool procMounted = access("/proc/self/fd", X_OK) == 0;
    if (!procMounted) return -1;
    const int fd = openat(folder.fd(), ".", O_TMPFILE | O_RDWR | O_CLOEXEC, kPartialMode);
    if (fd >= 0) Lock(fd);
    return fd;
}

PartialFile CreateNamedFile(const CacheFolder& folder, const std::string& entryName)
{
    for (int attempt = 0; attempt < kCreateAttempts; ++attempt) {
        const std::string suffix = RandomSuffix();
        if (suffix.empty()) break;
        PartialFile partial{-1, entryName + kPartialMark + suffix};
        partial.fd = openat(folder.fd(), partial.name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                            kPartialMode);
        if (partial.fd < 0 && errno == EEXIST) continue;
        if (partial.fd < 0) break;
        Lock(partial.fd);
        // A sweep may have taken the file for stale between its creation and
        // the lock, and removed it: then the download starts on a new one.
        if (NameHoldsFile(folder, partial.name, partial.fd)) return partial;
        close(partial.fd);
    }
    return {};
}

// Links the unnamed file in under a partial file's name, still locked, so
// that if the process dies before the rename the sweep removes it.
bool NameUnnamedFile(const CacheFolder& folder, PartialFile& partial, const std::string& entryName)
{
    const std::string path = "/proc/self/fd/" + std::to_string(partial.fd);
    for (int attempt = 0; attempt < kCreateAttempts; ++attempt) {
        const std::string suffix = RandomSuffix();
        if (suffix.empty()) return false;
        const std::string name = entryName + kPartialMark + suffix;
        if (linkat(AT_FDCWD, path.c_str(), folder.fd(), name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
            partial.name = name;
            return true;
        }
        if (errno != EEXIST) return false;
    }
    return false;
}

} // namespace

PartialFile CreatePartialFile(const CacheFolder& folder, const std::string& entryName)
{
    const int unnamed = CreateUnnamedFile(folder);
    if (unnamed >= 0) return PartialFile{unnamed, {}};
    return CreateNamedFile(folder, entryName);
}

bool PublishPartialFile(const CacheFolder& folder, PartialFile& partial, const std::string& entryName)
{
    if (partial.name.empty() && !NameUnnamedFile(folder, partial, entryName)) return false;
    if (renameat(folder.fd(), partial.name.c_str(), folder.fd(), entryName.c_str()) == 0) {
        partial.name.clear();
        return true;
    }
    UnnamePartialFile(folder, partial);
    return false;
}

void UnnamePartialFile(const CacheFolder& folder, PartialFile& partial)
{
    if (!partial.name.empty()) unlinkat(folder.fd(), partial.name.c_str(), 0);
    partial.name.clear();
}

void DiscardPartialFile(const CacheFolder& folder, PartialFile& partial)
{
    UnnamePartialFile(folder, partial);
    if (partial.fd >= 0) close(partial.fd);
    partial.fd = -1;
}

void RemoveStalePartialFiles(const CacheFolder& folder)
{
    const std::optional<std::vector<std::string>> names = folder.Names();
    if (!names) return;
    for (const std::string& name : *names)
        if (name.find(kPartialMark) != std::string::npos) RemoveIfStale(folder, name);
}

} // namespace lumnet
