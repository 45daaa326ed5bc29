#include "internet_stream_fixture.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "internet_streams.h"
#include "lumnet.h"
#include "lumpda_status.h"
#include "stream_name.h"

namespace {

constexpr size_t kDocumentSize = 70001; // more than one download piece and several seek pieces

void WriteFile(const std::string& path, const std::vector<char>& bytes)
{
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The sanitizers make every dlopen their own call, so a bare library
// name is no longer looked up along this program's run path. Holding the
// library open lets the driver's lookup by name find it as a loaded library.
void HoldInternetLibraryOpenUnderSanitizer()
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    static void* held = dlopen(LUM_LIB_DIR "/liblumnet.so", RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(held, nullptr);
#endif
}

} // namespace

UrlStream::~UrlStream() { InternetStreamRelease(&record); }

void InternetStreamTest::SetUp()
{
    HoldInternetLibraryOpenUnderSanitizer();
    served_ = temp_.File("served");
    mkdir(served_.c_str(), 0755);
    mkdir((served_ + "/docs").c_str(), 0755);
    document_.resize(kDocumentSize);
    for (size_t i = 0; i < document_.size(); ++i) document_[i] = static_cast<char>((i * 7919 + i / 251) & 0xff);
    WriteFile(served_ + "/doc.pda", document_);
    WriteFile(served_ + "/docs/page.pda", document_);

    setenv("XDG_CACHE_HOME", temp_.File("cache-home").c_str(), 1);
    cache_ = temp_.File("cache-home") + "/lumpda";
    unsetenv(LUMNET_EXTRA_CA_FILE_VARIABLE);
    for (const char* proxy : {"http_proxy", "https_proxy", "ftp_proxy", "all_proxy", "HTTPS_PROXY", "FTP_PROXY", "ALL_PROXY"})
        unsetenv(proxy);
}

std::unique_ptr<TestServer> InternetStreamTest::Serve(const std::string& scheme)
{
    if (scheme != "https") return std::make_unique<TestServer>(scheme, std::vector<std::string>{served_});
    MakeCertificate(temp_.path(), "server.pem", "server.key");
    setenv(LUMNET_EXTRA_CA_FILE_VARIABLE, temp_.File("server.pem").c_str(), 1);
    return std::make_unique<TestServer>(
        "https", std::vector<std::string>{served_, temp_.File("server.pem"), temp_.File("server.key")});
}

std::unique_ptr<UrlStream> InternetStreamTest::OpenUrl(const std::string& name, const char* base)
{
    auto stream = std::make_unique<UrlStream>();
    char normalised[kWorkingNameCapacity] = {};
    char combined[kWorkingNameCapacity] = {};
    std::strncpy(normalised, name.c_str(), sizeof normalised - 1);
    std::strncpy(combined, name.c_str(), sizeof combined - 1);
    NormaliseStreamName(normalised);
    InternetPrepareName(&stream->record, normalised, base, combined, sizeof combined);
    stream->status = IsInternetName(combined) ? InternetStreamOpen(&stream->record, combined) : ERR_OPEN_FAILED;
    return stream;
}

std::vector<std::string> InternetStreamTest::CacheFiles() const
{
    std::vector<std::string> names;
    std::error_code missing;
    for (const auto& entry : std::filesystem::directory_iterator(cache_, missing))
        names.push_back(entry.path().filename().string());
    return names;
}

std::vector<char> ReadToEnd(StreamRecord& record, uint32_t piece)
{
    std::vector<char> bytes;
    std::vector<char> buffer(piece);
    for (;;) {
        const int32_t n = InternetStreamRead(&record, buffer.data(), piece);
        EXPECT_GE(n, 0);
        if (n <= 0) break;
        bytes.insert(bytes.end(), buffer.begin(), buffer.begin() + n);
    }
    return bytes;
}
