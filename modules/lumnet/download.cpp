#include "download.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <strings.h>

#include "lumnet.h"
#include "partial_files.h"

namespace lumnet {

namespace {

constexpr long kConnectTimeoutSeconds = 30;
constexpr long kStalledTransferSeconds = 60; // below one byte a second for this long ends it
constexpr long kTransferTimeoutSeconds = 1800;
constexpr long kMaxRedirects = 5;
constexpr curl_off_t kMaxResourceSize = INT32_MAX; // stream positions are signed 32-bit

struct EasyDeleter {
    void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
using EasyHandle = std::unique_ptr<CURL, EasyDeleter>;

// The body being written to the partial file.
struct Sink {
    int fd = -1;
    curl_off_t written = 0;
};

// What the requests of one transfer have used so far: once a request went
// over https, no later one of its redirects may go in plain text.
struct ProtocolFloor {
    CURL* easy = nullptr;
    bool secure = false;
};

size_t WriteBody(char* data, size_t size, size_t count, void* sinkAddress)
{
    auto* sink = static_cast<Sink*>(sinkAddress);
    const size_t total = size * count;
    if (sink->written + static_cast<curl_off_t>(total) > kMaxResourceSize) return 0; // ends the transfer
    for (size_t done = 0; done < total;) {
        const ssize_t n = write(sink->fd, data + done, total - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return 0;
        done += static_cast<size_t>(n);
    }
    sink->written += static_cast<curl_off_t>(total);
    return total;
}

// Called before each request, the first and every redirect, is sent.
int KeepProtocolFloor(void* floorAddress, char*, char*, int, int)
{
    auto* floor = static_cast<ProtocolFloor*>(floorAddress);
    const char* scheme = nullptr;
    if (curl_easy_getinfo(floor->easy, CURLINFO_SCHEME, &scheme) != CURLE_OK || !scheme) return CURL_PREREQFUNC_ABORT;
    const bool secure = strcasecmp(scheme, "https") == 0;
    if (floor->secure && !secure) return CURL_PREREQFUNC_ABORT;
    floor->secure = secure;
    return CURL_PREREQFUNC_OK;
}

void InitialiseCurlOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Trusts the test authorities of the setting in addition to the system's
// store: the built-in folder of authorities stays in use beside the file.
void AddExtraAuthorities(CURL* easy)
{
    const char* extra = std::getenv(LUMNET_EXTRA_CA_FILE_VARIABLE);
    if (!extra || !*extra) return;
    curl_easy_setopt(easy, CURLOPT_CAINFO, extra);
    const curl_version_info_data* info = curl_version_info(CURLVERSION_NOW);
    if (info->capath) curl_easy_setopt(easy, CURLOPT_CAPATH, info->capath);
}

void SetTransferOptions(CURL* easy, const std::string& url, const std::string& agent, Sink* sink,
                        ProtocolFloor* floor)
{
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_USERAGENT, agent.c_str());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https,ftp");
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, kMaxRedirects);
    curl_easy_setopt(easy, CURLOPT_NETRC, static_cast<long>(CURL_NETRC_IGNORED));
    curl_easy_setopt(easy, CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, kMaxResourceSize);
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, kConnectTimeoutSeconds);
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, kStalledTransferSeconds);
    curl_easy_setopt(easy, CURLOPT_TIMEOUT, kTransferTimeoutSeconds);
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, WriteBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, sink);
    curl_easy_setopt(easy, CURLOPT_PREREQFUNCTION, KeepProtocolFloor);
    curl_easy_setopt(easy, CURLOPT_PREREQDATA, floor);
    AddExtraAuthorities(easy);
}

// A finished http or https transfer counts only with a 2xx final response;
// libcurl itself reports an ftp transfer that did not complete.
bool IsWholeResource(CURL* easy)
{
    const char* scheme = nullptr;
    if (curl_easy_getinfo(easy, CURLINFO_SCHEME, &scheme) != CURLE_OK || !scheme) return false;
    if (strncasecmp(scheme, "http", 4) != 0) return true;
    long code = 0;
    return curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &code) == CURLE_OK && code >= 200 && code < 300;
}

bool Transfer(const std::string& url, const std::string& agent, int fd)
{
    InitialiseCurlOnce();
    EasyHandle easy(curl_easy_init());
    if (!easy) return false;
    Sink sink{fd, 0};
    ProtocolFloor floor{easy.get(), false};
    SetTransferOptions(easy.get(), url, agent, &sink, &floor);
    return curl_easy_perform(easy.get()) == CURLE_OK && IsWholeResource(easy.get());
}

} // namespace

bool DownloadToCache(const std::string& url, const CacheFolder& folder, const std::string& entryName,
                     const std::string& agent)
{
    RemoveStalePartialFiles(folder);
    PartialFile partial = CreatePartialFile(folder, entryName);
    if (partial.fd < 0) return false;
    // The lock goes with the descriptor: it is closed only once the partial
    // file has its final name or is gone.
    if (Transfer(url, agent, partial.fd) &&
        renameat(folder.fd(), partial.name.c_str(), folder.fd(), entryName.c_str()) == 0) {
        if (close(partial.fd) == 0) return true;
        unlinkat(folder.fd(), entryName.c_str(), 0); // the data may not all have reached the file
        return false;
    }
    unlinkat(folder.fd(), partial.name.c_str(), 0);
    close(partial.fd);
    return false;
}

} // namespace lumnet
