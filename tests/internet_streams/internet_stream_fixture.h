// What the internet stream tests share: a temporary folder with a served
// document, a private cache, servers of each scheme, and streams opened the
// way the default table's Open opens a URL.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "lumpda_status.h"
#include "stream_record.h"
#include "temp_dir.h"
#include "test_server.h"

// A stream record whose internet handles are released at the end of the test.
struct UrlStream {
    StreamRecord record{};
    int32_t status = 0; // of the open: 0, or the status that sends the name to the local path
    ~UrlStream();
};

class InternetStreamTest : public ::testing::Test {
protected:
    void SetUp() override;

    // A server of the scheme ("http", "https", "ftp") over the served folder;
    // for https the test trusts its certificate.
    std::unique_ptr<TestServer> Serve(const std::string& scheme);

    // Open's steps for a URL: the name combined with the base, then opened.
    std::unique_ptr<UrlStream> OpenUrl(const std::string& name, const char* base = nullptr);

    std::vector<std::string> CacheFiles() const;

    TempDir temp_;
    std::string served_;       // the folder the servers serve
    std::string cache_;        // the cache folder of this test's user
    std::vector<char> document_; // the bytes of served_/doc.pda
};

// Every byte up to the end of the stream, read in pieces of the size given;
// a failed read ends the test.
std::vector<char> ReadToEnd(StreamRecord& record, uint32_t piece = 5000);
