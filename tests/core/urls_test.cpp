// Documents read by URL from a server on 127.0.0.1 that the test starts.
#include <gtest/gtest.h>

#include "library_fixtures.h"
#include "lumpda.hpp"
#include "program_run.h"
#include "served_files.h"

namespace {

class Urls : public ServedFilesTest {};

TEST_F(Urls, ADocumentReadsAsItsFileDoes)
{
    const lumpda::Page page = G4Page(PatternBitmap(500, 300));
    const std::string local = served_ + "/page.pda";
    lumpda::WritePage(local, page);
    std::unique_ptr<TestServer> server = Serve("http");
    lumpda::Document remote(server->Url("http", "page.pda"));
    EXPECT_EQ(remote.attributes(), page.attributes);
    EXPECT_EQ(remote.dataSize(), page.data.size());
    EXPECT_EQ(remote.ReadData(), page.data);
    EXPECT_EQ(remote.Decode().bits(), PatternBitmap(500, 300).bits());
}

// Its copy modified just now has no freshness: each open asks the server,
// which has the new page; once the server is gone, the copy serves.
TEST_F(Urls, ADocumentChangedOnTheServerIsReadAnew)
{
    const std::string local = served_ + "/page.pda";
    lumpda::WritePage(local, G4Page(PatternBitmap(500, 300)));
    std::unique_ptr<TestServer> server = ServeValidating();
    const std::string url = server->Url("http", "page.pda");
    EXPECT_EQ(lumpda::Document(url).attributes().width, 500u);
    lumpda::WriteOptions replace;
    replace.replace = true;
    lumpda::WritePage(local, G4Page(PatternBitmap(700, 300)), replace);
    EXPECT_EQ(lumpda::Document(url).attributes().width, 700u);
    server->Stop();
    EXPECT_EQ(lumpda::Document(url).attributes().width, 700u);
}

TEST_F(Urls, AMissingDocumentIsAnErrorNamingTheUrl)
{
    std::unique_ptr<TestServer> server = Serve("http");
    const std::string url = server->Url("http", "missing.pda");
    try {
        lumpda::Document document(url);
        FAIL() << "opened";
    } catch (const lumpda::Error& e) {
        EXPECT_EQ(e.document(), url);
        EXPECT_LT(e.status(), 0);
    }
}

} // namespace
