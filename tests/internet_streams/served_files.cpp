/*
 * Lays out the folder, environment and document that the URL tests start from, and starts servers
 * over that folder. SetUp clears the certificate variable, so an https Serve has to come after it
 * and before the open that relies on its certificate. Requests and CacheFiles read the log and the
 * cache folder anew at each call, which lets a test compare them before and after an open.
 */
#include "served_files.h"

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "lumnet.h"

namespace {

constexpr size_t kDocumentSize = 70001; // more than one download piece and several seek pieces

void WriteFile(const std::string& path, const std::vector<char>& bytes)
{
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

} // namespace

void ServedFilesTest::SetUp()
{
    served_ = temp_.File("served");
    mkdir(served_.c_str(), 0755);
    mkdir((served_ + "/docs").c_str(), 0755);
    if (document_.empty()) {
        document_.resize(kDocumentSize);
        // i * 7919 alone repeats every 256 bytes. Adding i / 251 shifts the pattern, so byte 0 is
        // 0 but byte 256 is 1, and a read from the wrong position shows.
        for (size_t i = 0; i < document_.size(); ++i) document_[i] = static_cast<char>((i * 7919 + i / 251) & 0xff);
    }
    WriteFile(served_ + "/doc.pda", document_);
    WriteFile(served_ + "/docs/page.pda", document_);

    setenv("XDG_CACHE_HOME", temp_.File("cache-home").c_str(), 1);
    cache_ = temp_.File("cache-home") + "/lumpda";
    unsetenv(LUMNET_EXTRA_CA_FILE_VARIABLE);
    for (const char* proxy : {"http_proxy", "https_proxy", "ftp_proxy", "all_proxy", "HTTPS_PROXY", "FTP_PROXY", "ALL_PROXY"})
        unsetenv(proxy);
}

std::unique_ptr<TestServer> ServedFilesTest::Serve(const std::string& scheme)
{
    if (scheme != "https") return std::make_unique<TestServer>(scheme, std::vector<std::string>{served_});
    MakeCertificate(temp_.path(), "server.pem", "server.key");
    setenv(LUMNET_EXTRA_CA_FILE_VARIABLE, temp_.File("server.pem").c_str(), 1);
    return std::make_unique<TestServer>(
        "https", std::vector<std::string>{served_, temp_.File("server.pem"), temp_.File("server.key")});
}

std::unique_ptr<TestServer> ServedFilesTest::ServeValidating()
{
    return std::make_unique<TestServer>("validating", std::vector<std::string>{served_, temp_.File("requests.log")});
}

std::vector<std::string> ServedFilesTest::Requests() const
{
    std::vector<std::string> lines;
    std::ifstream log(temp_.File("requests.log"));
    for (std::string line; std::getline(log, line);) lines.push_back(line);
    return lines;
}

std::vector<std::string> ServedFilesTest::CacheFiles() const
{
    std::vector<std::string> names;
    // With an error code the iterator does not throw when the folder does not exist yet; the list
    // is then empty.
    std::error_code missing;
    for (const auto& entry : std::filesystem::directory_iterator(cache_, missing))
        names.push_back(entry.path().filename().string());
    return names;
}
