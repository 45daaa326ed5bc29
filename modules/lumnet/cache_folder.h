// The per-user cache: one private folder, one file per URL named by the URL's
// hash. Everything goes through the folder's descriptor, so that the folder
// cannot be swapped for another between its checks and its use.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace lumnet {

class CacheFolder {
public:
    // This user's cache folder ($XDG_CACHE_HOME/lumpda, else ~/.cache/lumpda),
    // made with mode 0700 when missing. A folder that group or others could
    // write into is narrowed to 0700 and then emptied: anything in it may have
    // been planted or swapped. Nothing when the folder cannot be made, is not
    // a real folder of this user's, or cannot be emptied.
    static std::optional<CacheFolder> Open();

    CacheFolder(CacheFolder&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    CacheFolder& operator=(CacheFolder&&) = delete;
    CacheFolder(const CacheFolder&) = delete;
    CacheFolder& operator=(const CacheFolder&) = delete;
    ~CacheFolder();

    int fd() const { return fd_; }

    // The entry name of a canonical URL: its hash, which reveals nothing of it.
    static std::string EntryName(const std::string& canonicalUrl);

    // The entry opened for reading, or -1 when it is missing or not to be
    // trusted. Only a regular file of this user's, with one link and no write
    // bit for group or others, is served; no special file can block the open.
    int OpenEntry(const std::string& name) const;

    // The names in the folder, "." and ".." left out; nothing when it cannot be read.
    std::optional<std::vector<std::string>> Names() const;

private:
    explicit CacheFolder(int fd) : fd_(fd) {}
    bool RemoveEverything() const;

    int fd_ = -1;
};

} // namespace lumnet
