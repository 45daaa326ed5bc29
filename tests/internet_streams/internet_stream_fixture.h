// Streams opened the way the default table's Open opens a URL, for the tests
// of the internet stream functions themselves.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "lumpda_status.h"
#include "served_files.h"
#include "stream_record.h"

// A stream record whose internet handles are released at the end of the test.
struct UrlStream {
    StreamRecord record{};
    int32_t status = 0; // of the open: 0, or the status that sends the name to the local path
    ~UrlStream();
};

class InternetStreamTest : public ServedFilesTest {
protected:
    void SetUp() override;

    // Open's steps for a URL: the name combined with the base, then opened.
    std::unique_ptr<UrlStream> OpenUrl(const std::string& name, const char* base = nullptr);
};

// Every byte up to the end of the stream, read in pieces of the size given;
// a failed read ends the test.
std::vector<char> ReadToEnd(StreamRecord& record, uint32_t piece = 5000);
