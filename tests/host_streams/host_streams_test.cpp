// A host program that knows only the public headers: it takes the entry table
// from LumIFSetup, makes instances both ways, and works a local file through
// the stream table that LumPdaGetIOFns hands out.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "lumpda.h"
#include "temp_dir.h"

namespace {

class HostStreams : public ::testing::Test {
protected:
    void SetUp() override
    {
        int32_t value = 0;
        ASSERT_EQ(LumIFSetup(&value, &entries), 0);
        ASSERT_EQ(value, LUMPDA_SETUP_VALUE);
    }

    // The stream table of a fresh instance made by New, or by New2 around a host's list.
    IOFns TableOf(bool withHostList)
    {
        // Starts zeroed, so if no instance was made the caller gets a table without functions,
        // which the test's assertions on the version and the pointers catch before any call.
        IOFns table{};
        PdaInstance instance = nullptr;
        TagList list = nullptr;
        if (withHostList) {
            EXPECT_EQ(TagListCreate(&list), 0);
            EXPECT_EQ(entries.New2(&instance, list), 0);
        } else {
            EXPECT_EQ(entries.New(&instance), 0);
        }
        // The instance is freed before its table is returned, so the test uses the functions after
        // their instance is gone. The host's list goes last, because the instance was built around
        // it.
        if (instance) {
            EXPECT_EQ(entries.GetIOFns(instance, &table), 0);
            EXPECT_EQ(entries.Free(instance), 0);
        }
        if (list) TagListFree(list);
        return table;
    }

    LumPdaEntryTable entries{};
    TempDir dir;
};

// Reads the file without the stream table, so the table's writes are checked against what is
// really on disk.
std::string FileContent(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class HostStreamTables : public HostStreams, public ::testing::WithParamInterface<bool> {};

TEST_P(HostStreamTables, CreateWriteReadSeekAndDeleteALocalFile)
{
    const IOFns io = TableOf(GetParam());
    ASSERT_EQ(io.version, IOFNS_VERSION);
    ASSERT_TRUE(io.Create && io.Delete && io.Open && io.Close && io.Write && io.Read && io.Seek);
    const std::string path = dir.File("host.pda");

    const StreamHandle created = io.Create(path.c_str(), 0, 0, nullptr, 0);
    ASSERT_GT(created, 0);
    const std::string bytes = "written by the host";
    EXPECT_EQ(io.Write(created, bytes.data(), static_cast<uint32_t>(bytes.size())), 0);
    EXPECT_EQ(io.Close(created), 0);
    EXPECT_EQ(FileContent(path), bytes);

    const StreamHandle opened = io.Open(path.c_str(), 0, 0, nullptr, IO_OPEN_READWRITE);
    ASSERT_GT(opened, 0);
    // "written by the host" has 19 bytes and "the host" starts at 11, so a read asking for 32
    // returns the remaining 8.
    EXPECT_EQ(io.Seek(opened, 11, IO_SEEK_SET), 11);
    char buffer[32] = {};
    EXPECT_EQ(io.Read(opened, buffer, sizeof buffer), 8);
    EXPECT_EQ(std::string(buffer, 8), "the host");
    // The read left the position at the end. Going back 8 from 19 gives 11 again, and the three
    // bytes then overwrite "the" without cutting off " host".
    EXPECT_EQ(io.Seek(opened, -8, IO_SEEK_END), 11);
    EXPECT_EQ(io.Write(opened, "THE", 3), 0);
    EXPECT_EQ(io.Close(opened), 0);
    EXPECT_EQ(FileContent(path), "written by THE host");

    EXPECT_EQ(io.Delete(path.c_str(), 0), 0);
    EXPECT_EQ(io.Open(path.c_str(), 0, 0, nullptr, IO_OPEN_READ), ERR_OPEN_FAILED);
}

// The parameter is TableOf's withHostList: false makes the instance with New, true with New2.
INSTANTIATE_TEST_SUITE_P(Instances, HostStreamTables, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& p) { return p.param ? "New2" : "New"; });

} // namespace
