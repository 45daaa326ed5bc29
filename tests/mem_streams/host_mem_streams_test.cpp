// mem:// names as a host sees them: through the stream table of a driver
// instance and through whole PDA documents, with the real liblumpda.so and
// the real libroradad.so beside it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "lumpda.h"
#include "pda_host.h"
#include "temp_dir.h"

namespace fs = std::filesystem;

namespace {

// Runs the test in an empty folder of its own, so that a file made by a
// mem:// name would show.
class HostMemStreams : public ::testing::Test {
protected:
    void SetUp() override { fs::current_path(folder_.path()); }
    // Members are destroyed after TearDown, so the process has left the folder before folder_ goes
    // away.
    void TearDown() override { fs::current_path(previous_); }

    bool FolderIsEmpty() const { return fs::is_empty(folder_.path()); }

    const IOFns io_ = PdaHost::DefaultTable();
    TempDir folder_;
    // Initialised when the fixture is constructed, before SetUp changes the current folder, so it
    // holds the folder to return to.
    fs::path previous_ = fs::current_path();
};

// Returns 0 when the bytes are stored and the stream is closed again. The stream is closed even
// after a failed write, and the write's status then takes precedence over that of the close.
int32_t PutStream(const IOFns& io, const char* name, const std::string& bytes)
{
    const StreamHandle handle = io.Create(name, 0, 0, nullptr, 0);
    if (handle <= 0) return handle;
    const int32_t written = io.Write(handle, bytes.data(), static_cast<uint32_t>(bytes.size()));
    const int32_t closed = io.Close(handle);
    return written != 0 ? written : closed;
}

// A file that cannot be opened reads as an empty string, so a missing file shows up as a
// difference in the comparison.
std::string ReadFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

// The i * 7 part alone repeats every 256 bytes; adding i / 251 makes later blocks differ. Byte 0
// is 0, byte 256 is 1 and byte 2048 is 8, so swapped or repeated blocks do not compare equal.
PdaHost::Bytes PageData(size_t size)
{
    PdaHost::Bytes data(size);
    for (size_t i = 0; i < size; ++i) data[i] = static_cast<uint8_t>(i * 7 + i / 251);
    return data;
}

void ExpectSameAttributes(const PdaHost::Attributes& a, const PdaHost::Attributes& b)
{
    EXPECT_EQ(a.width, b.width);
    EXPECT_EQ(a.length, b.length);
    EXPECT_EQ(a.xPosition, b.xPosition);
    EXPECT_EQ(a.yPosition, b.yPosition);
    EXPECT_EQ(a.compression, b.compression);
    EXPECT_EQ(a.fillOrder, b.fillOrder);
    EXPECT_EQ(a.xResolution, b.xResolution);
    EXPECT_EQ(a.yResolution, b.yResolution);
}

// The document reads back with the page's attributes and data.
void ExpectDocument(const IOFns& io, const std::string& name, const PdaHost::Attributes& written,
                    const PdaHost::Bytes& data)
{
    // Filled by ReadDocument. The checks are EXPECTs, so after a failure the caller still goes on
    // to delete its stream.
    PdaHost::Attributes attributes;
    PdaHost::Bytes readBack;
    EXPECT_EQ(PdaHost::ReadDocument(io, name, &attributes, &readBack), 0);
    ExpectSameAttributes(attributes, written);
    EXPECT_TRUE(readBack == data) << readBack.size() << " bytes read back of " << data.size();
}

// Collects a stream in pieces of up to 256 bytes until a read gives 0 or an error. A failed open
// comes back as text with the status, so the caller's comparison fails and, with EXPECT_EQ, prints
// the reason.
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
    // Backslashes count as slashes in the name written as well as in the name read, even when
    // mixed. A trailing slash is not dropped: it makes another name. Each case has its own name,
    // so a leftover stream cannot satisfy a later one.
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
        // A stream outlives its handles, so each test deletes what it put in memory; otherwise it
        // would remain for later tests in this process.
        EXPECT_EQ(io_.Delete(c.written, 0), 0);
    }
    EXPECT_TRUE(FolderIsEmpty()) << "no file was made for a mem:// name";
}

TEST_F(HostMemStreams, MemInCapitalsIsALocalPath)
{
    ASSERT_EQ(PutStream(io_, "mem://upper", "bytes"), 0);
    // The lower-case stream exists at this point, so the failure shows that the prefix is not
    // matched without regard to case.
    EXPECT_EQ(io_.Open("MEM://upper", 0, 0, nullptr, IO_OPEN_READ), ERR_OPEN_FAILED);
    fs::create_directory("MEM:");
    // The temporary stream is destroyed at the end of the statement, which flushes the file before
    // it is read below.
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
    // Overwriting at offset 2 replaces "cd" in place: the result is "abXYef" and the end stays at
    // 6. The reader's own handle has been opened and closed in between without moving or closing
    // the writer.
    EXPECT_EQ(io_.Seek(writer, 2, IO_SEEK_SET), 2);
    EXPECT_EQ(io_.Write(writer, "XY", 2), 0);
    EXPECT_EQ(io_.Seek(writer, 0, IO_SEEK_END), 6);
    EXPECT_EQ(GetStream(io_, "mem://shared"), "abXYef");
    EXPECT_EQ(io_.Close(writer), 0);
    EXPECT_EQ(io_.Delete("mem://shared", 0), 0);
    EXPECT_TRUE(FolderIsEmpty());
}

// What the engine writes to a mem:// name is, byte for byte, what it writes
// to a local file, and it reads back the same page, with no file made.
TEST_F(HostMemStreams, AWholeDocumentRoundTripsThroughMemNamesAsThroughALocalFile)
{
    struct Case {
        const char* writtenAs;
        const char* readAs;
        PdaHost::Attributes attributes;
        size_t dataSize;
        std::vector<size_t> writeSizes;
    };
    // The sizes include no data at all, a few bytes, and 6145, one more than a multiple of 2048.
    // Two cases spell the name differently for writing and reading.
    const Case cases[] = {
        {"mem://doc-g4", "mem://doc-g4", {2560, 3300, 0, 0, 4, 1, 300, 300}, 5000, {}},
        {"mem:\\\\doc-g3", "mem://doc-g3", {1728, 2200, 120, 240, 3, 2, 200, 200}, 3 * 2048 + 1, {100, 3000, 5000}},
        {"mem://doc-raw", "mem:\\\\doc-raw", {64, 2, 0, 0, 1, 1, 600, 600}, 16, {}},
        {"mem://doc-empty", "mem://doc-empty", {8, 0, 0, 0, 4, 1, 300, 300}, 0, {}},
    };
    // The local copy lives in a second folder, so that the current one can still be checked for
    // being empty.
    TempDir localFolder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.writtenAs);
        const PdaHost::Bytes data = PageData(c.dataSize);
        const std::string local = localFolder.File("page.pda");
        ASSERT_EQ(PdaHost::WriteDocument(io_, local, c.attributes, data, c.writeSizes), 0);
        ASSERT_EQ(PdaHost::WriteDocument(io_, c.writtenAs, c.attributes, data, c.writeSizes), 0);
        // Compared inside EXPECT_TRUE so that a mismatch does not print both documents in full.
        EXPECT_TRUE(GetStream(io_, c.readAs) == ReadFile(local)) << "the same bytes as the local file";

        ExpectDocument(io_, c.readAs, c.attributes, data);
        EXPECT_EQ(io_.Delete(c.readAs, 0), 0);
        fs::remove(local);
    }
    EXPECT_TRUE(FolderIsEmpty()) << "no file was made for a mem:// name";
}

// The page of an existing document replaced through an open for writing
// alone, which reads the document first, as on a local file.
TEST_F(HostMemStreams, AnExistingDocumentIsRewrittenInEveryWriteModeAsALocalOne)
{
    const PdaHost::Attributes before{1728, 2200, 0, 0, 4, 1, 200, 200};
    const PdaHost::Attributes after{2480, 3508, 10, 20, 3, 2, 300, 300};
    // The new page has 700 bytes against 6149 before, so the comparison of whole streams also
    // covers whatever a shorter rewrite leaves behind.
    const PdaHost::Bytes beforeData = PageData(3 * 2048 + 5), afterData = PageData(700);
    TempDir localFolder;
    const std::string local = localFolder.File("page.pda");
    for (int32_t access : {IO_OPEN_WRITE, IO_OPEN_READWRITE, IO_OPEN_WRITE | IO_SHARE_NONE}) {
        SCOPED_TRACE(testing::Message() << "access " << access);
        for (const std::string& name : {local, std::string("mem://rewritten")}) {
            SCOPED_TRACE(name);
            // Writes the document afresh for each access mode, so that the open below finds an
            // existing one; without it the rewrite would not be tested.
            ASSERT_EQ(PdaHost::WriteDocument(io_, name, before, beforeData), 0);
            EXPECT_EQ(PdaHost::WriteDocument(io_, name, after, afterData, {}, access | PDA_OPEN_CREATE), 0);
        }
        EXPECT_TRUE(GetStream(io_, "mem://rewritten") == ReadFile(local)) << "the same bytes as the local file";

        ExpectDocument(io_, "mem://rewritten", after, afterData);
        EXPECT_EQ(io_.Delete("mem://rewritten", 0), 0);
        fs::remove(local);
    }
    EXPECT_TRUE(FolderIsEmpty()) << "no file was made for a mem:// name";
}

TEST_F(HostMemStreams, AHostPutsADocumentIntoMemoryAndOpensItThere)
{
    TempDir localFolder;
    const std::string local = localFolder.File("page.pda");
    const PdaHost::Attributes written{2480, 3508, 10, 20, 4, 1, 300, 300};
    const PdaHost::Bytes data = PageData(4321);
    ASSERT_EQ(PdaHost::WriteDocument(io_, local, written, data), 0);
    // The bytes enter memory through plain stream calls, not the page writer, so reading the
    // document must depend on its bytes alone.
    ASSERT_EQ(PutStream(io_, "mem://put-by-host", ReadFile(local)), 0);

    ExpectDocument(io_, "mem://put-by-host", written, data);
    EXPECT_EQ(io_.Delete("mem://put-by-host", 0), 0);
    EXPECT_TRUE(FolderIsEmpty());
}
