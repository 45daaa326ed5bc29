// mem:// names as a host sees them: through the stream table of a driver
// instance and through whole PDA documents, with the real liblumpda.so and
// the real libroradad.so beside it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "lumpda.h"
#include "temp_dir.h"

namespace fs = std::filesystem;

namespace {

// The stream table that a new instance starts with.
IOFns HostStreamTable()
{
    IOFns table{};
    PdaInstance instance = nullptr;
    EXPECT_EQ(LumPdaNew(&instance), 0);
    EXPECT_EQ(LumPdaGetIOFns(instance, &table), 0);
    LumPdaFree(instance);
    return table;
}

// Runs the test in an empty folder of its own, so that a file made by a
// mem:// name would show.
class HostMemStreams : public ::testing::Test {
protected:
    void SetUp() override { fs::current_path(folder_.path()); }
    void TearDown() override { fs::current_path(previous_); }

    bool FolderIsEmpty() const { return fs::is_empty(folder_.path()); }

    const IOFns io_ = HostStreamTable();
    TempDir folder_;
    fs::path previous_ = fs::current_path();
};

int32_t PutStream(const IOFns& io, const char* name, const std::string& bytes)
{
    const StreamHandle handle = io.Create(name, 0, 0, nullptr, 0);
    if (handle <= 0) return handle;
    const int32_t written = io.Write(handle, bytes.data(), static_cast<uint32_t>(bytes.size()));
    const int32_t closed = io.Close(handle);
    return written != 0 ? written : closed;
}

std::string GetStream(const IOFns& io, const char* name)
{
    const StreamHandle handle = io.Open(name, 0, 0, nullptr, IO_OPEN_READ);
    if (handle <= 0) return "(open failed: " + std::to_string(handle) + ")";
    std::string bytes;
    char buffer[256];
    for (int32_t got; (got = io.Read(handle, buffer, sizeof buffer)) > 0;) bytes.append(buffer, static_cast<size_t>(got));
    EXPECT_EQ(io.Close(handle), 0);
    return bytes;
}

} // namespace

TEST_F(HostMemStreams, NamesReachTheModuleOnlyWithTheExactPrefixAfterNormalising)
{
    struct Case {
        const char* written;
        const char* read;
        bool sameStream;
    };
    const Case cases[] = {
        {"mem://pages", "mem://pages", true},
        {"mem:\\\\pages-a", "mem://pages-a", true},
        {"mem://pages-b", "mem:/\\pages-b", true},
        {"mem://pages-c", "mem://pages-c/", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.written);
        ASSERT_EQ(PutStream(io_, c.written, "bytes"), 0);
        if (c.sameStream) {
            EXPECT_EQ(GetStream(io_, c.read), "bytes");
        } else {
            EXPECT_EQ(io_.Open(c.read, 0, 0, nullptr, IO_OPEN_READ), ERR_OPEN_FAILED);
        }
        EXPECT_EQ(io_.Delete(c.written, 0), 0);
    }
    EXPECT_TRUE(FolderIsEmpty()) << "no file was made for a mem:// name";
}

TEST_F(HostMemStreams, MemInCapitalsIsALocalPath)
{
    ASSERT_EQ(PutStream(io_, "mem://upper", "bytes"), 0);
    EXPECT_EQ(io_.Open("MEM://upper", 0, 0, nullptr, IO_OPEN_READ), ERR_OPEN_FAILED);
    fs::create_directory("MEM:");
    std::ofstream("MEM:/upper") << "local";
    EXPECT_EQ(GetStream(io_, "MEM://upper"), "local") << "the local file of that path is opened";
    EXPECT_EQ(io_.Delete("mem://upper", 0), 0);
}

TEST_F(HostMemStreams, DeletingAMemNameNeverTouchesAFileOfThatName)
{
    fs::create_directory("mem:");
    std::ofstream("mem:/kept") << "local";
    EXPECT_EQ(io_.Delete("mem://kept", 0), ERR_FILE_NOT_FOUND) << "the module's own status";
    ASSERT_EQ(PutStream(io_, "mem://kept", "in memory"), 0);
    EXPECT_EQ(io_.Delete("mem:\\\\kept", 0), 0);
    EXPECT_EQ(io_.Open("mem://kept", 0, 0, nullptr, IO_OPEN_READ), ERR_OPEN_FAILED);
    EXPECT_TRUE(fs::exists("mem:/kept"));
}

TEST_F(HostMemStreams, AStreamOpenForWritingSeesItsBytesThroughAnotherHandle)
{
    const StreamHandle writer = io_.Create("mem://shared", 0, 0, nullptr, 0);
    ASSERT_GT(writer, 0);
    EXPECT_EQ(io_.Write(writer, "abcdef", 6), 0);
    EXPECT_EQ(GetStream(io_, "mem://shared"), "abcdef");
    EXPECT_EQ(io_.Seek(writer, 2, IO_SEEK_SET), 2);
    EXPECT_EQ(io_.Write(writer, "XY", 2), 0);
    EXPECT_EQ(io_.Seek(writer, 0, IO_SEEK_END), 6);
    EXPECT_EQ(GetStream(io_, "mem://shared"), "abXYef");
    EXPECT_EQ(io_.Close(writer), 0);
    EXPECT_EQ(io_.Delete("mem://shared", 0), 0);
    EXPECT_TRUE(FolderIsEmpty());
}
