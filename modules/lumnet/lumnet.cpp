// The entries of the internet library: sessions, and resources that read the
// cached copy of a URL with local file operations.
#include "lumnet.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>
#include <string>

#include "cache_folder.h"
#include "download.h"
#include "url.h"

#define LUMNET_EXPORT extern "C" __attribute__((visibility("default")))

struct LumNetHandle {
    enum class Kind { Session, Resource };
    explicit LumNetHandle(Kind handleKind) : kind(handleKind) {}

    Kind kind;
    // A session.
    std::string agent;
    bool offline = false;
    // A resource: the open cache entry.
    int fd = -1;
    int64_t size = 0;
};

namespace {

constexpr int64_t kMaxPosition = INT32_MAX;

// The opened cache entry as a resource; nothing when the entry was not
// opened or is too large for a signed 32-bit position.
LumNetHandle* ResourceOfEntry(int fd)
{
    if (fd < 0) return nullptr;
    struct stat info {};
    if (fstat(fd, &info) != 0 || info.st_size > kMaxPosition) {
        close(fd);
        return nullptr;
    }
    auto* resource = new (std::nothrow) LumNetHandle(LumNetHandle::Kind::Resource);
    if (!resource) {
        close(fd);
        return nullptr;
    }
    resource->fd = fd;
    resource->size = info.st_size;
    return resource;
}

bool IsResource(const LumNetHandle* handle) { return handle && handle->kind == LumNetHandle::Kind::Resource; }

} // namespace

LUMNET_EXPORT int LumNetCombineUrl(const char* base, const char* relative, char* buffer, uint32_t* length)
{
    if (!relative || !buffer || !length) return 0;
    try {
        const std::optional<std::string> url = lumnet::CombineUrl(base, relative);
        if (!url || url->size() > *length) return 0;
        std::memcpy(buffer, url->c_str(), url->size() + 1);
        *length = static_cast<uint32_t>(url->size());
        return 1;
    } catch (const std::bad_alloc&) {
        return 0;
    }
}

LUMNET_EXPORT LumNetHandle* LumNetOpen(const char* agent, uint32_t flags)
{
    auto* session = new (std::nothrow) LumNetHandle(LumNetHandle::Kind::Session);
    if (!session) return nullptr;
    try {
        session->agent = agent ? agent : "";
    } catch (const std::bad_alloc&) {
        delete session;
        return nullptr;
    }
    session->offline = (flags & LUMNET_OFFLINE) != 0;
    return session;
}

LUMNET_EXPORT LumNetHandle* LumNetOpenUrl(LumNetHandle* session, const char* url)
{
    if (!session || session->kind != LumNetHandle::Kind::Session || !url) return nullptr;
    try {
        const std::optional<std::string> canonical = lumnet::CanonicalUrl(url);
        if (!canonical) return nullptr;
        const std::optional<lumnet::CacheFolder> folder = lumnet::CacheFolder::Open();
        if (!folder) return nullptr;
        const std::string entry = lumnet::CacheFolder::EntryName(*canonical);
        if (!session->offline && !lumnet::DownloadToCache(*canonical, *folder, entry, session->agent)) return nullptr;
        return ResourceOfEntry(folder->OpenEntry(entry));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

LUMNET_EXPORT int LumNetReadFile(LumNetHandle* resource, void* buffer, uint32_t count, uint32_t* countRead)
{
    if (!IsResource(resource) || !countRead || (count > 0 && !buffer)) return 0;
    // A plain file delivers fewer bytes than asked only at its end; the loop
    // makes that so also when a signal interrupts the read.
    uint32_t done = 0;
    while (done < count) {
        const ssize_t n = read(resource->fd, static_cast<char*>(buffer) + done, count - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return 0;
        if (n == 0) break;
        done += static_cast<uint32_t>(n);
    }
    *countRead = done;
    return 1;
}

LUMNET_EXPORT int32_t LumNetSetFilePointer(LumNetHandle* resource, int32_t distance, uint32_t moveMethod)
{
    if (!IsResource(resource)) return -1;
    int64_t origin = 0;
    if (moveMethod == LUMNET_FROM_CURRENT) origin = lseek(resource->fd, 0, SEEK_CUR);
    else if (moveMethod == LUMNET_FROM_END) origin = resource->size;
    else if (moveMethod != LUMNET_FROM_START) return -1;
    const int64_t target = origin + distance;
    if (origin < 0 || target < 0 || target > kMaxPosition) return -1;
    if (lseek(resource->fd, target, SEEK_SET) != target) return -1;
    return static_cast<int32_t>(target);
}

LUMNET_EXPORT int LumNetCloseHandle(LumNetHandle* handle)
{
    if (!handle) return 0;
    if (handle->fd >= 0) close(handle->fd);
    delete handle;
    return 1;
}
