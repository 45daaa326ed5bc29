// A fixture with a document to serve, the test's own private cache and no
// proxies: what every test of URLs starts from, inside or above the driver.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "temp_dir.h"
#include "test_server.h"

class ServedFilesTest : public ::testing::Test {
protected:
    void SetUp() override;

    // A server of the scheme ("http", "https", "ftp") over the served folder;
    // for https the test trusts its certificate.
    std::unique_ptr<TestServer> Serve(const std::string& scheme);

    // A server of the served folder that answers conditional requests and
    // logs every request (test_server.py validating).
    std::unique_ptr<TestServer> ServeValidating();

    // The requests the validating server answered so far: "STATUS PATH CONDITIONS".
    std::vector<std::string> Requests() const;

    // The names of the files in the cache folder.
    std::vector<std::string> CacheFiles() const;

    TempDir temp_;
    std::string served_;         // served: doc.pda and docs/page.pda, both holding document_
    std::string cache_;          // the cache folder of this test's user
    std::vector<char> document_;
};
