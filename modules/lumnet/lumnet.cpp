// The entries of the internet library: sessions, and resources that read the
// cached copy of a URL with local file operations.
#include "lumnet.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <new>
#include <set>
#include <string>

#include "cache_folder.h"
#include "current_copy.h"
#include "handoffs.h"
#include "refresh.h"
#include "url.h"

#define LUMNET_EXPORT extern "C" __attribute__((visibility("default")))

struct LumNetHandle {
    enum class Kind { Session, Resource };
    explicit LumNetHandle(Kind handleKind) : kind(handleKind) {}

    Kind kind;
    // A session.
    std::string agent;
    bool offline = false;
    std::set<std::string> served; // the URLs an offline session has served
    // A resource: the open cache entry, read at its own position.
    int fd = -1;
    int64_t size = 0;
    int64_t position = 0;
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

// What an offline session serves: the URL again once it has served it (a
// stream that reopens its resource to go back reads on, whatever the
// copy's freshness), the copy an online open just served, or a fresh entry.
int OpenOffline(LumNetHandle* session, const lumnet::CacheFolder& folder, const std::string& url)
{
    const std::string entry = lumnet::CacheFolder::EntryName(url);
    if (session->served.count(url)) return folder.OpenEntry(entry);
    int fd = lumnet::TakeHandedOver(url);
    if (fd < 0 && !lumnet::AwaitsRefresh(url)) fd = lumnet::OpenFreshEntry(folder, entry, std::time(nullptr));
    if (fd < 0) return -1;
    try {
        session->served.insert(url);
    } catch (const std::bad_alloc&) {
        close(fd);
        throw;
    }
    return fd;
}

// An online open serves the current copy and hands it over to the offline
// open that follows.
int OpenOnline(LumNetHandle* session, const lumnet::CacheFolder& folder, const std::string& url)
{
    const lumnet::CurrentCopy copy = lumnet::OpenCurrentCopy(folder, lumnet::CacheFolder::EntryName(url), url,
                                                            session->agent, lumnet::AwaitsRefresh(url));
    if (copy.fd < 0) return -1;
    if (copy.confirmed) lumnet::NoteRefreshed(url);
    lumnet::HandOver(url, fcntl(copy.fd, F_DUPFD_CLOEXEC, 0));
    return copy.fd;
}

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
        return ResourceOfEntry(session->offline ? OpenOffline(session, *folder, *canonical)
                                                : OpenOnline(session, *folder, *canonical));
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
        const ssize_t n = pread(resource->fd, static_cast<char*>(buffer) + done, count - done, resource->position);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return 0;
        if (n == 0) break;
        done += static_cast<uint32_t>(n);
        resource->position += n;
    }
    *countRead = done;
    return 1;
}

LUMNET_EXPORT int32_t LumNetSetFilePointer(LumNetHandle* resource, int32_t distance, uint32_t moveMethod)
{
    if (!IsResource(resource)) return -1;
    int64_t origin = 0;
    if (moveMethod == LUMNET_FROM_CURRENT) origin = resource->position;
    else if (moveMethod == LUMNET_FROM_END) origin = resource->size;
    else if (moveMethod != LUMNET_FROM_START) return -1;
    const int64_t target = origin + distance;
    if (target < 0 || target > kMaxPosition) return -1;
    resource->position = target;
    return static_cast<int32_t>(target);
}

LUMNET_EXPORT int LumNetCloseHandle(LumNetHandle* handle)
{
    if (!handle) return 0;
    if (handle->fd >= 0) close(handle->fd);
    delete handle;
    return 1;
}
