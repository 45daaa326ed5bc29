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

// The body being written to the temporary file.
struct Sink {
    int fd = -1;
    curl_off_t written = 0;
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

void SetTransferOptions(CURL* easy, const std::string& url, const std::string& agent, Sink* sink)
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
    SetTransferOptions(easy.get(), url, agent, &sink);
    return curl_easy_perform(easy.get()) == CURLE_OK && IsWholeResource(easy.get());
}

} // namespace

bool DownloadToCache(const std::string& url, const std::string& entryPath, const std::string& agent)
{
    std::string partial = entryPath + ".part-XXXXXX";
    const int fd = mkostemp(partial.data(), O_CLOEXEC);
    if (fd < 0) return false;
    bool complete = Transfer(url, agent, fd);
    complete = (close(fd) == 0) && complete;
    if (complete && std::rename(partial.c_str(), entryPath.c_str()) == 0) return true;
    unlink(partial.c_str());
    return false;
}

} // namespace lumnet
