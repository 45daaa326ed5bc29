// The default table on URLs, beyond the internet tests' own cases: a refused
// http seek is a status, and a URL that cannot be opened reaches a local file
// of that name.
#include <filesystem>
#include <fstream>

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

TEST_F(UrlDispatch, AnHttpSeekThatTheLibraryRefusesIsASeekFailure)
{
    auto server = Serve("http");
    const StreamHandle handle = OpenUrlStream(server->Url("http", "doc.pda"));
    ASSERT_GT(handle, 0);
    EXPECT_EQ(io.Seek(handle, 1000, IO_SEEK_SET), 1000);
    EXPECT_EQ(io.Seek(handle, -1, IO_SEEK_SET), ERR_SEEK_FAILED); // never the library's -1
    EXPECT_EQ(io.Seek(handle, -2000, IO_SEEK_CUR), ERR_SEEK_FAILED);
    EXPECT_EQ(io.Close(handle), 0);
    char byte = 0;
    EXPECT_EQ(io.Read(handle, &byte, 1), ERR_INVALID_HANDLE);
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
