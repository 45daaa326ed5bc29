// Internet streams: a URL is opened from the internet library's cache, after
// downloading it there when it is not cached yet. http: and https: resources
// are positioned by the library on the cached copy; ftp: resources are read
// strictly forward and positioned by reading (sequential_seek.cpp).
#include "internet_streams.h"

#include <algorithm>
#include <cstring>

#include "internet_library.h"
#include "lumpda_iofns.h"
#include "lumpda_status.h"
#include "sequential_seek.h"
#include "stream_name.h"
#include "stream_record.h"

namespace {

constexpr const char* kAgent = "LumFile";
constexpr uint32_t kCombinedUrlLength = 1023; // room for the combined URL, terminator not counted
constexpr uint32_t kDownloadPieceSize = 32000;
constexpr int32_t kInternetFailure = -1;      // what a failed Read or Seek returns

// Reads a resource to its end; the data itself is not needed, only the copy
// that reading leaves in the cache.
void ReadToEnd(decltype(&LumNetReadFile) readFile, LumNetHandle* resource)
{
    static thread_local char scratch[kDownloadPieceSize];
    uint32_t got = 0;
    while (readFile(resource, scratch, kDownloadPieceSize, &got) && got > 0) {
    }
}

// Fetches the URL into the cache through an online session of its own.
bool DownloadIntoCache(InternetFields& net, const char* url)
{
    auto* open = InternetEntry<decltype(LumNetOpen)>(net.library, LUMNET_OPEN_ENTRY);
    auto* openUrl = InternetEntry<decltype(LumNetOpenUrl)>(net.library, LUMNET_OPEN_URL_ENTRY);
    auto* closeHandle = InternetEntry<decltype(LumNetCloseHandle)>(net.library, LUMNET_CLOSE_HANDLE_ENTRY);
    if (!net.readFileFn) net.readFileFn = InternetEntry<decltype(LumNetReadFile)>(net.library, LUMNET_READ_FILE_ENTRY);
    if (!open || !openUrl || !closeHandle || !net.readFileFn) return false;
    LumNetHandle* online = open(kAgent, 0);
    if (!online) return false;
    LumNetHandle* download = openUrl(online, url);
    if (download) {
        ReadToEnd(net.readFileFn, download);
        closeHandle(download);
    }
    closeHandle(online);
    return download != nullptr;
}

} // namespace

bool IsInternetName(const char* name)
{
    return HasPrefixIgnoringCase(name, "http:") || HasPrefixIgnoringCase(name, "https:") ||
           HasPrefixIgnoringCase(name, "ftp:");
}

void InternetPrepareName(StreamRecord* record, const char* normalisedName, const char* baseUrl,
                         char* combined, size_t capacity)
{
    const char* base = baseUrl ? baseUrl : "";
    if ((*base == '\0' && !IsInternetName(normalisedName)) || capacity == 0) return;
    InternetFields& net = record->internet;
    if (!net.library) net.library = LoadInternetLibrary();
    auto* combine = InternetEntry<decltype(LumNetCombineUrl)>(net.library, LUMNET_COMBINE_URL_ENTRY);
    if (!combine) return;
    uint32_t length = static_cast<uint32_t>(std::min<size_t>(capacity - 1, kCombinedUrlLength));
    combine(base, normalisedName, combined, &length);
}

int32_t InternetStreamOpen(StreamRecord* record, const char* url)
{
    InternetFields& net = record->internet;
    const size_t length = std::strlen(url);
    // The URL is kept to open it again, so it must fit the record's name.
    if (!net.library || length >= sizeof record->streamName) return ERR_OPEN_FAILED;
    auto* open = InternetEntry<decltype(LumNetOpen)>(net.library, LUMNET_OPEN_ENTRY);
    auto* openUrl = InternetEntry<decltype(LumNetOpenUrl)>(net.library, LUMNET_OPEN_URL_ENTRY);
    if (!open || !openUrl) return ERR_OPEN_FAILED;
    if (!net.session) net.session = open(kAgent, LUMNET_OFFLINE);
    if (!net.session) return ERR_OPEN_FAILED;
    net.resource = openUrl(net.session, url);
    if (!net.resource) {
        if (!DownloadIntoCache(net, url)) return ERR_OPEN_FAILED;
        net.resource = openUrl(net.session, url);
        if (!net.resource) return ERR_OPEN_FAILED;
    }
    if (HasPrefixIgnoringCase(url, "ftp:")) {
        net.sequential = 1;
        net.readPosition = 0;
        net.knownLength = 0;
    }
    std::memcpy(record->streamName, url, length + 1);
    return 0;
}

bool IsInternetStream(const StreamRecord* record)
{
    return record->internet.resource != nullptr || record->internet.lost;
}

int32_t InternetStreamRead(StreamRecord* record, void* buffer, uint32_t count)
{
    InternetFields& net = record->internet;
    if (!net.resource) return kInternetFailure;
    if (!net.readFileFn) net.readFileFn = InternetEntry<decltype(LumNetReadFile)>(net.library, LUMNET_READ_FILE_ENTRY);
    if (!net.readFileFn) return kInternetFailure;
    uint32_t got = 0;
    const uint32_t asked = std::min<uint32_t>(count, INT32_MAX); // the count must fit the result
    if (!net.readFileFn(net.resource, buffer, asked, &got)) return kInternetFailure;
    if (net.sequential) net.readPosition += static_cast<int32_t>(got);
    return static_cast<int32_t>(got);
}

int32_t InternetStreamSeek(StreamRecord* record, int32_t offset, int32_t origin)
{
    InternetFields& net = record->internet;
    if (!net.resource) return kInternetFailure;
    if (net.sequential) return SeekByReading(record, offset, origin);
    if (!net.setFilePointerFn)
        net.setFilePointerFn = InternetEntry<decltype(LumNetSetFilePointer)>(net.library, LUMNET_SET_FILE_POINTER_ENTRY);
    if (!net.setFilePointerFn) return kInternetFailure;
    const uint32_t method = origin == IO_SEEK_CUR ? LUMNET_FROM_CURRENT
                            : origin == IO_SEEK_END ? LUMNET_FROM_END
                                                    : LUMNET_FROM_START;
    return net.setFilePointerFn(net.resource, offset, method);
}

void InternetStreamRelease(StreamRecord* record)
{
    InternetFields& net = record->internet;
    if (!net.library) return;
    if (auto* closeHandle = InternetEntry<decltype(LumNetCloseHandle)>(net.library, LUMNET_CLOSE_HANDLE_ENTRY)) {
        if (net.resource) closeHandle(net.resource);
        if (net.session) closeHandle(net.session);
    }
    platform::FreeModule(net.library);
    net = InternetFields{};
}
