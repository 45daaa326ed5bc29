// The default table on URLs: an internet stream reads and seeks, refuses
// writes, and reports its failures as statuses; a URL that cannot be opened
// is tried as a local path.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "default_stream_table.h"
#include "internet_stream_fixture.h"

namespace {

class UrlDispatch : public InternetStreamTest {
protected:
    const IOFns& io = DefaultStreamTable();

    StreamHandle OpenUrlStream(const std::string& name, const char* base = nullptr)
    {
        return io.Open(name.c_str(), 0, 0, base, IO_OPEN_READ);
    }
};

TEST_F(UrlDispatch, AnHttpStreamReadsSeeksAndRefusesWrites)
{
    auto server = Serve("http");
    const StreamHandle handle = OpenUrlStream(server->Url("http", "doc.pda"));
    ASSERT_GT(handle, 0);
    std::vector<char> bytes(16);
    EXPECT_EQ(io.Seek(handle, 1000, IO_SEEK_SET), 1000);
    ASSERT_EQ(io.Read(handle, bytes.data(), 16), 16);
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), document_.begin() + 1000));
    EXPECT_EQ(io.Write(handle, "x", 1), ERR_ACCESS_DENIED);
    EXPECT_EQ(io.Seek(handle, -1, IO_SEEK_SET), ERR_SEEK_FAILED); // never the library's -1
    EXPECT_EQ(io.Close(handle), 0);
    EXPECT_EQ(io.Read(handle, bytes.data(), 1), ERR_INVALID_HANDLE);
}

TEST_F(UrlDispatch, ABaseUrlCombinesWithARelativeName)
{
    auto server = Serve("http");
    const std::string base = server->Url("http", "docs/");
    const StreamHandle handle = OpenUrlStream("page.pda", base.c_str());
    ASSERT_GT(handle, 0);
    char byte = 0;
    EXPECT_EQ(io.Read(handle, &byte, 1), 1);
    EXPECT_EQ(byte, document_[0]);
    EXPECT_EQ(io.Close(handle), 0);
}

TEST_F(UrlDispatch, ALostStreamReportsItsFailuresAsStatuses)
{
    auto server = Serve("ftp");
    const StreamHandle handle = OpenUrlStream(server->Url("ftp", "doc.pda"));
    ASSERT_GT(handle, 0);
    ASSERT_EQ(io.Seek(handle, 100, IO_SEEK_SET), 100);
    for (const std::string& file : CacheFiles()) unlink((cache_ + "/" + file).c_str());
    EXPECT_EQ(io.Seek(handle, 10, IO_SEEK_SET), ERR_SEEK_FAILED); // going back reopens, and that fails
    char byte = 0;
    EXPECT_EQ(io.Read(handle, &byte, 1), ERR_READ_FAILED);
    EXPECT_EQ(io.Write(handle, &byte, 1), ERR_ACCESS_DENIED);
    EXPECT_EQ(io.Close(handle), 0);
}

TEST_F(UrlDispatch, AUrlThatCannotBeOpenedIsTriedAsALocalPath)
{
    const std::string host = "127.0.0.1:" + std::to_string(UnusedPort());
    const std::string url = "http://" + host + "/doc.pda";
    EXPECT_EQ(OpenUrlStream(url), ERR_OPEN_FAILED);
    // Read as a relative path, the URL names a file below the current folder.
    const std::string local = temp_.File("local");
    ASSERT_TRUE(std::filesystem::create_directories(local + "/http:/" + host));
    std::ofstream(local + "/http:/" + host + "/doc.pda") << "local";
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(local);
    const StreamHandle handle = OpenUrlStream(url);
    std::filesystem::current_path(previous);
    ASSERT_GT(handle, 0);
    char bytes[8] = {};
    EXPECT_EQ(io.Read(handle, bytes, sizeof bytes), 5);
    EXPECT_EQ(std::string(bytes, 5), "local");
    EXPECT_EQ(io.Close(handle), 0);
}

} // namespace
