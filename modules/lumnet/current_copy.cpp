#include "current_copy.h"

#include <unistd.h>

#include <optional>

#include "download.h"
#include "freshness.h"
#include "partial_files.h"
#include "stored_response.h"

namespace lumnet {

namespace {

void CloseIfOpen(int fd)
{
    if (fd >= 0) close(fd);
}

// A complete new body: kept as the entry, with its response, unless it says
// no-store. Where the name cannot be given, the copy still serves this once.
int KeepNewBody(const CacheFolder& folder, PartialFile& partial, const std::string& entryName,
                const StoredResponse& response)
{
    if (!MayStore(response)) {
        UnnamePartialFile(folder, partial);
        return partial.fd;
    }
    // Without extended attributes the entry is kept with no validators: it
    // counts as stale and is fetched whole each time.
    WriteStoredResponse(partial.fd, response);
    PublishPartialFile(folder, partial, entryName);
    return partial.fd;
}

} // namespace

int OpenFreshEntry(const CacheFolder& folder, const std::string& entryName, time_t now)
{
    const int fd = folder.OpenEntry(entryName);
    if (fd < 0) return -1;
    const std::optional<StoredResponse> stored = ReadStoredResponse(fd);
    if (stored && IsFresh(*stored, now)) return fd;
    close(fd);
    return -1;
}

CurrentCopy OpenCurrentCopy(const CacheFolder& folder, const std::string& entryName, const std::string& url,
                            const std::string& agent, bool revalidate)
{
    const int entry = folder.OpenEntry(entryName);
    std::optional<StoredResponse> stored = entry >= 0 ? ReadStoredResponse(entry) : std::nullopt;
    if (stored && !revalidate && IsFresh(*stored, std::time(nullptr))) return {entry, false};

    RemoveStalePartialFiles(folder);
    PartialFile partial = CreatePartialFile(folder, entryName);
    if (partial.fd < 0) {
        CloseIfOpen(entry);
        return {};
    }
    const FetchResult fetched = Fetch(url, agent, stored ? &*stored : nullptr, partial.fd);
    switch (fetched.outcome) {
    case FetchOutcome::NotModified:
        DiscardPartialFile(folder, partial);
        stored->UpdateFrom(fetched.response);
        WriteStoredResponse(entry, *stored);
        return {entry, true};
    case FetchOutcome::Complete:
        CloseIfOpen(entry);
        return {KeepNewBody(folder, partial, entryName, fetched.response), true};
    case FetchOutcome::Unreachable:
        DiscardPartialFile(folder, partial);
        if (entry >= 0 && (!stored || MayServeStale(*stored))) return {entry, false};
        break;
    case FetchOutcome::Failed:
        DiscardPartialFile(folder, partial);
        break;
    }
    CloseIfOpen(entry);
    return {};
}

} // namespace lumnet
