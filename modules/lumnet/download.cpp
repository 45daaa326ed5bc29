#include "download.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <mutex>
#include <new>
#include <strings.h>

#include "freshness.h"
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

size_t DiscardBody(char*, size_t size, size_t count, void*) { return size * count; }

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
    curl_easy_setopt(easy, CURLOPT_FILETIME, 1L); // an ftp file's MDTM, its validator
    AddExtraAuthorities(easy);
}

struct HeaderListDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using HeaderList = std::unique_ptr<curl_slist, HeaderListDeleter>;

bool IsFtp(const std::string& url) { return strncasecmp(url.c_str(), "ftp:", 4) == 0; }

// The value of the final response's header, several joined with commas, as
// RFC 9110 allows; empty when absent or when it holds a control character.
std::string ResponseHeader(CURL* easy, const char* name)
{
    std::string joined;
    curl_header* header = nullptr;
    for (size_t index = 0; curl_easy_header(easy, name, index, CURLH_HEADER, -1, &header) == CURLHE_OK; ++index) {
        const std::string value = header->value;
        for (unsigned char c : value)
            if (c < 0x20 && c != '\t') return {};
        joined += (joined.empty() ? "" : ", ") + value;
        if (index + 1 >= header->amount) break;
    }
    return joined;
}

StoredResponse HttpResponse(CURL* easy)
{
    StoredResponse response;
    response.received = std::time(nullptr);
    response.date = ResponseHeader(easy, "Date");
    response.age = ResponseHeader(easy, "Age");
    response.cacheControl = ResponseHeader(easy, "Cache-Control");
    response.expires = ResponseHeader(easy, "Expires");
    response.etag = ResponseHeader(easy, "ETag");
    response.lastModified = ResponseHeader(easy, "Last-Modified");
    return response;
}

// An ftp file's size and time, from SIZE and MDTM where the server answers them;
// -1 for what it does not.
StoredResponse FtpResponse(CURL* easy)
{
    StoredResponse response;
    response.received = std::time(nullptr);
    curl_off_t size = -1, time = -1;
    if (curl_easy_getinfo(easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &size) == CURLE_OK) response.ftpSize = size;
    if (curl_easy_getinfo(easy, CURLINFO_FILETIME_T, &time) == CURLE_OK) response.ftpTime = time;
    return response;
}

long ResponseCode(CURL* easy)
{
    long code = 0;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &code);
    return code;
}

// Failures where no answer came from the server: a stale copy may stand in.
bool IsUnreachable(CURLcode code, CURL* easy)
{
    switch (code) {
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
    case CURLE_OPERATION_TIMEDOUT:
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_FTP_ACCEPT_TIMEOUT:
    case CURLE_FTP_CANT_GET_HOST:
        return true;
    case CURLE_HTTP_RETURNED_ERROR:
        return ResponseCode(easy) >= 500;
    default:
        return false;
    }
}

EasyHandle NewTransfer(const std::string& url, const std::string& agent, Sink* sink, ProtocolFloor* floor)
{
    InitialiseCurlOnce();
    EasyHandle easy(curl_easy_init());
    if (!easy) return easy;
    floor->easy = easy.get();
    SetTransferOptions(easy.get(), url, agent, sink, floor);
    return easy;
}

FetchResult FetchHttp(const std::string& url, const std::string& agent, const StoredResponse* known, int fd)
{
    Sink sink{fd, 0};
    ProtocolFloor floor;
    EasyHandle easy = NewTransfer(url, agent, &sink, &floor);
    if (!easy) return {};
    HeaderList conditions;
    auto ask = [&](const char* name, const std::string& value) {
        if (value.empty()) return;
        curl_slist* longer = curl_slist_append(conditions.get(), (std::string(name) + ": " + value).c_str());
        if (!longer) throw std::bad_alloc();
        conditions.release();
        conditions.reset(longer);
    };
    if (known) {
        ask("If-None-Match", known->etag);
        if (HasStrongLastModified(*known)) ask("If-Modified-Since", known->lastModified);
    }
    if (conditions) curl_easy_setopt(easy.get(), CURLOPT_HTTPHEADER, conditions.get());
    const CURLcode code = curl_easy_perform(easy.get());
    if (code != CURLE_OK) return {IsUnreachable(code, easy.get()) ? FetchOutcome::Unreachable : FetchOutcome::Failed, {}};
    const long status = ResponseCode(easy.get());
    if (status == 304 && conditions) return {FetchOutcome::NotModified, HttpResponse(easy.get())};
    if (status >= 200 && status < 300) return {FetchOutcome::Complete, HttpResponse(easy.get())};
    return {};
}

// The file's size and time alone, without its body.
FetchResult AskFtpFile(const std::string& url, const std::string& agent)
{
    Sink sink;
    ProtocolFloor floor;
    EasyHandle easy = NewTransfer(url, agent, &sink, &floor);
    if (!easy) return {};
    curl_easy_setopt(easy.get(), CURLOPT_NOBODY, 1L);
    // libcurl writes what it learnt as header lines into the body too.
    curl_easy_setopt(easy.get(), CURLOPT_WRITEFUNCTION, DiscardBody);
    const CURLcode code = curl_easy_perform(easy.get());
    if (code != CURLE_OK) return {IsUnreachable(code, easy.get()) ? FetchOutcome::Unreachable : FetchOutcome::Failed, {}};
    return {FetchOutcome::Complete, FtpResponse(easy.get())};
}

// The same size alone could be another file: the time must be known too.
bool DescribesSameFile(const StoredResponse& known, const StoredResponse& now)
{
    return known.ftpTime >= 0 && known.ftpSize >= 0 && known.ftpSize == now.ftpSize && known.ftpTime == now.ftpTime;
}

FetchResult FetchFtp(const std::string& url, const std::string& agent, const StoredResponse* known, int fd)
{
    if (known) {
        FetchResult asked = AskFtpFile(url, agent);
        if (asked.outcome != FetchOutcome::Complete) return asked;
        if (DescribesSameFile(*known, asked.response)) return {FetchOutcome::NotModified, asked.response};
    }
    Sink sink{fd, 0};
    ProtocolFloor floor;
    EasyHandle easy = NewTransfer(url, agent, &sink, &floor);
    if (!easy) return {};
    const CURLcode code = curl_easy_perform(easy.get());
    if (code != CURLE_OK) return {IsUnreachable(code, easy.get()) ? FetchOutcome::Unreachable : FetchOutcome::Failed, {}};
    FetchResult result{FetchOutcome::Complete, FtpResponse(easy.get())};
    result.response.ftpSize = sink.written; // what SIZE would say of the file fetched
    return result;
}

} // namespace

FetchResult Fetch(const std::string& url, const std::string& agent, const StoredResponse* known, int fd)
{
    return IsFtp(url) ? FetchFtp(url, agent, known, fd) : FetchHttp(url, agent, known, fd);
}

} // namespace lumnet
