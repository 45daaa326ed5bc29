// URLs through the default stream table, as the driver and the host call it.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "default_stream_table.h"
#include "internet_stream_fixture.h"
#include "lumpda_iofns.h"

namespace {

// Drives the function table from DefaultStreamTable with URLs and local names, checking both the
// bytes delivered and the status codes a caller gets. The fixture keeps a reference to the table
// and adds a helper that drains an open handle, whose result is compared with document_. A usable
// handle is above zero, so that is asserted before the handle is read, moved or closed.
class DefaultTableUrls : public InternetStreamTest {
protected:
    const IOFns& table_ = DefaultStreamTable();

    std::vector<char> ReadHandleToEnd(StreamHandle handle)
    {
        std::vector<char> bytes;
        char buffer[4000];
        // Zero and a negative status both end the loop, so a failed read shows up as a result
        // shorter than the document.
        for (int32_t n; (n = table_.Read(handle, buffer, sizeof buffer)) > 0;) bytes.insert(bytes.end(), buffer, buffer + n);
        return bytes;
    }
};

TEST_F(DefaultTableUrls, OpensReadsRefusesWritesAndCloses)
{
    auto server = Serve("http");
    struct Case {
        std::string name;
        std::string base;
        uint32_t mode;
    };
    // The first name is a whole URL with its scheme in capitals; the second becomes a URL only
    // when combined with its base.
    const Case cases[] = {
        {server->Url("HTTP", "doc.pda"), "", IO_OPEN_READ},
        {"page.pda", server->Url("http", "docs/"), IO_OPEN_READWRITE}, // write access asked, never given
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const StreamHandle handle = table_.Open(c.name.c_str(), 0, 0, c.base.empty() ? nullptr : c.base.c_str(), c.mode);
        ASSERT_GT(handle, 0);
        EXPECT_EQ(ReadHandleToEnd(handle), document_);
        // The handle stands at the end after the full read, so this has to move backwards; success
        // returns the new position.
        EXPECT_EQ(table_.Seek(handle, 10, IO_SEEK_SET), 10);
        EXPECT_EQ(table_.Write(handle, "x", 1), ERR_ACCESS_DENIED);
        // Even an empty write is refused instead of returning a count of 0.
        EXPECT_EQ(table_.Write(handle, "x", 0), ERR_ACCESS_DENIED);
        EXPECT_EQ(table_.Close(handle), 0);
    }
}

TEST_F(DefaultTableUrls, UrlsThatCannotBeOpenedFailAsLocalPaths)
{
    auto server = Serve("http");
    const std::string names[] = {
        server->Url("http", "missing.pda"),
        "http://127.0.0.1:" + std::to_string(UnusedPort()) + "/doc.pda",
        "ftp://127.0.0.1:" + std::to_string(UnusedPort()) + "/doc.pda",
    };
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        EXPECT_EQ(table_.Open(name.c_str(), 0, 0, nullptr, IO_OPEN_READ), ERR_OPEN_FAILED);
    }
    // A local name with a base that leads nowhere is combined and fails too.
    EXPECT_EQ(table_.Open(temp_.File("served/doc.pda").c_str(), 0, 0, names[1].c_str(), IO_OPEN_READ), ERR_OPEN_FAILED);
    // Without a base the same name is a local file.
    const StreamHandle local = table_.Open(temp_.File("served/doc.pda").c_str(), 0, 0, nullptr, IO_OPEN_READ);
    ASSERT_GT(local, 0);
    EXPECT_EQ(ReadHandleToEnd(local), document_);
    EXPECT_EQ(table_.Close(local), 0);
}

TEST_F(DefaultTableUrls, LostStreamReportsStatuses)
{
    auto server = Serve("ftp");
    const StreamHandle handle = table_.Open(server->Url("ftp", "doc.pda").c_str(), 0, 0, nullptr, IO_OPEN_READ);
    ASSERT_GT(handle, 0);
    ASSERT_EQ(table_.Seek(handle, 0, IO_SEEK_END), static_cast<int32_t>(document_.size()));
    // An ftp stream goes back only by opening its URL again, and without the cached copy that
    // fails even though the server is still running.
    for (const std::string& file : CacheFiles()) unlink((cache_ + "/" + file).c_str());
    char byte = 0;
    EXPECT_EQ(table_.Seek(handle, 0, IO_SEEK_SET), ERR_SEEK_FAILED);
    // After the failed Seek the stream stays lost: Read gives an error, not the 0 that would mean
    // end of data.
    EXPECT_EQ(table_.Read(handle, &byte, 1), ERR_READ_FAILED);
    EXPECT_EQ(table_.Seek(handle, 5, IO_SEEK_CUR), ERR_SEEK_FAILED);
    EXPECT_EQ(table_.Write(handle, &byte, 1), ERR_ACCESS_DENIED);
    EXPECT_EQ(table_.Close(handle), 0);
}

// A URL is never a local name for Create or Delete, even where the folders
// that the URL would name as a relative path exist.
TEST_F(DefaultTableUrls, UrlsNeverCreateOrDeleteLocalFiles)
{
    // One slash is enough here, because a path lookup treats the double slash of a URL as one.
    const std::string folder = temp_.File("http:/127.0.0.1:1");
    std::filesystem::create_directories(folder);
    std::ofstream(folder + "/old.pda") << "old";
    const std::string before = std::filesystem::current_path().string();
    ASSERT_EQ(chdir(temp_.path().c_str()), 0);
    // These checks must not end the test early, since the working directory belongs to the whole
    // process and is restored below.
    EXPECT_EQ(table_.Create("http://127.0.0.1:1/new.pda", 0, 0, nullptr, 0), ERR_ACCESS_DENIED);
    EXPECT_EQ(table_.Create("HTTP:/127.0.0.1:1/new.pda", 0, 0, nullptr, 0), ERR_ACCESS_DENIED);
    EXPECT_EQ(table_.Delete("http:/127.0.0.1:1/old.pda", 0), ERR_ACCESS_DENIED);
    ASSERT_EQ(chdir(before.c_str()), 0);
    EXPECT_FALSE(std::filesystem::exists(folder + "/new.pda"));
    EXPECT_TRUE(std::filesystem::exists(folder + "/old.pda"));
}

} // namespace
