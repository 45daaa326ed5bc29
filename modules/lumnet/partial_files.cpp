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

} // namespace

PartialFile CreatePartialFile(const CacheFolder& folder, const std::string& entryName)
{
    for (int attempt = 0; attempt < kCreateAttempts; ++attempt) {
        const std::string suffix = RandomSuffix();
        if (suffix.empty()) break;
        PartialFile partial{-1, entryName + kPartialMark + suffix};
        partial.fd = openat(folder.fd(), partial.name.c_str(),
                            O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, S_IRUSR | S_IWUSR);
        if (partial.fd < 0 && errno == EEXIST) continue;
        if (partial.fd < 0) break;
        // Where the file system has no locks, a sweep cannot take the file
        // either. A sweep may have taken the file for stale between its
        // creation and the lock, and removed it: then the download starts on
        // a new one.
        while (flock(partial.fd, LOCK_EX) != 0 && errno == EINTR) {
        }
        if (NameHoldsFile(folder, partial.name, partial.fd)) return partial;
        close(partial.fd);
    }
    return {};
}

void RemoveStalePartialFiles(const CacheFolder& folder)
{
    const std::optional<std::vector<std::string>> names = folder.Names();
    if (!names) return;
    for (const std::string& name : *names)
        if (name.find(kPartialMark) != std::string::npos) RemoveIfStale(folder, name);
}

} // namespace lumnet
