// The engine over real files in a temporary folder, through the default
// stream table.
#include <sys/resource.h>

#include <csignal>
#include <fstream>
#include <iterator>

#include "engine_test_support.h"
#include "temp_dir.h"

using namespace PdaBytes;

namespace {

// Each test gets a fixture object of its own and with it a TempDir of its own, so file names need
// to be unique only within one test. The in-memory store and its check for open streams play no
// part here.
class Files : public ::testing::Test {
protected:
    // Reads in binary mode, so the result compares byte for byte with what the engine wrote. A
    // path that cannot be opened gives empty Bytes, not an error.
    static Bytes Contents(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), {});
    }
    TempDir dir_;
};

TEST_F(Files, EachCompressionRoundTripsThroughAFile)
{
    const IOFns table = PdaHost::DefaultTable();
    for (int32_t compression : {1, 3, 4}) {
        // No chunk at all, one full chunk plus a single byte, and 48 full chunks plus 1696 bytes.
        for (size_t size : {size_t{0}, size_t{2049}, size_t{100000}}) {
            SCOPED_TRACE(std::to_string(compression) + "/" + std::to_string(size));
            const std::string path = dir_.File("page" + std::to_string(compression) + "_" + std::to_string(size) + ".pda");
            const Bytes data = Payload(size, static_cast<uint32_t>(compression));
            PdaHost::Attributes written;
            written.width = 1728;
            written.length = 2200;
            written.compression = compression;
            written.xResolution = written.yResolution = 200;
            ASSERT_EQ(PdaHost::WriteDocument(table, path, written, data), 0);

            PdaHost::Instance reader(table, "file://" + path);
            ASSERT_EQ(reader.Open(), 0);
            PdaPage page = nullptr;
            ASSERT_EQ(LumPdaPageOpen(reader.get(), &page, 1, PDA_PAGE_READ), 0);
            EXPECT_EQ(PdaHost::GetAttributes(page).compression, compression);
            EXPECT_EQ(PdaHost::GetAttributes(page).width, 1728);
            int32_t status = -1;
            EXPECT_EQ(PdaHost::ReadToEnd(reader.get(), page, 4000, &status), data);
            EXPECT_EQ(status, 0);
            EXPECT_EQ(LumPdaPageClose(page), 0);
            // 26 bytes of header record, 4 length digits before each chunk, 2 bytes of end marks.
            // For 2049 bytes there are (2049 + 2047) / 2048 = 2 chunks, so 26 + 2049 + 8 + 2 =
            // 2085.
            EXPECT_EQ(Contents(path).size(), 26 + data.size() + 4 * ((data.size() + 2047) / 2048) + 2);
        }
    }
}

TEST_F(Files, TheWorkedExampleIsByteExactOnDisk)
{
    const std::string path = dir_.File("g4.pda");
    PdaHost::Attributes a;
    a.width = 1728;
    a.length = 2200;
    a.compression = 4;
    a.xResolution = a.yResolution = 200;
    const Bytes data = Payload(3000);
    ASSERT_EQ(PdaHost::WriteDocument(PdaHost::DefaultTable(), path, a, data), 0);
    // At a resolution of 200 the width 1728 is stored as 10368 and the length 2200 as 13200, both
    // times six. The 3000 bytes follow as chunks of 2048 and 952.
    EXPECT_EQ(Contents(path), Cat({Text("2000000000010368132000060\n"), Chunks(data, 2048), EndMarks()}));
}

TEST_F(Files, AFileHeldWithoutSharingIsNotTruncated)
{
    const std::string path = dir_.File("held.pda");
    const Bytes original = Cat({HeaderRecord({}), Chunk(Payload(50)), EndMarks()});
    {
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(original.data()), static_cast<std::streamsize>(original.size()));
    }
    const IOFns table = PdaHost::DefaultTable();
    // The holder stays open across the attempt below, so the engine's own open meets an existing
    // file it cannot share.
    StreamHandle holder = table.Open(path.c_str(), 0, 0, nullptr, IO_OPEN_READWRITE | IO_SHARE_NONE);
    ASSERT_GT(holder, 0);
    {
        PdaHost::Instance host(table, path);
        EXPECT_EQ(host.Open(), ERR_CREATE_FAILED) << "never created over the existing file";
    }
    table.Close(holder);
    // The status alone would not show a truncation; only the unchanged bytes do.
    EXPECT_EQ(Contents(path), original);
}

// The default table with a Write of its own: the engine gathers the chunks
// of a page write for it, where it writes the default table's straight
// from the host's bytes.
int32_t ForwardedWrite(StreamHandle handle, const void* bytes, uint32_t count)
{
    return PdaHost::DefaultTable().Write(handle, bytes, count);
}

// Only the Write pointer differs from the default table, and it ends in the same call, so a
// difference in output comes from the path the engine chose.
IOFns GatheringTable()
{
    IOFns table = PdaHost::DefaultTable();
    table.Write = ForwardedWrite;
    return table;
}

TEST_F(Files, PagesWrittenStraightFromTheHostsBytesAreTheGatheredOnesByteForByte)
{
    PdaHost::Attributes a;
    a.width = 1728;
    a.compression = 4;
    const size_t kOneCallOfChunks = 512 * 2048; // what one system call takes
    // Where writeSizes has entries they add up to size: 3000 + 1 + 96999 = 100000. The last row
    // splits one byte past the first call's worth of chunks.
    struct Case {
        size_t size;
        std::vector<size_t> writeSizes;
    } const cases[] = {
        {0, {}}, {1, {}}, {2048, {}}, {2049, {}}, {100000, {}}, {100000, {3000, 1, 96999}},
        {kOneCallOfChunks, {}}, {2 * kOneCallOfChunks + 5, {}},
        {2 * kOneCallOfChunks + 5, {kOneCallOfChunks + 1, kOneCallOfChunks + 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.size) + " bytes in " + std::to_string(c.writeSizes.size()) + " calls");
        const Bytes data = Payload(c.size, static_cast<uint32_t>(c.size));
        const std::string straight = dir_.File("straight.pda"), gathered = dir_.File("gathered.pda");
        // The names are reused by each case; without the removal a later case would open the
        // earlier file instead of creating one.
        std::remove(straight.c_str());
        std::remove(gathered.c_str());
        ASSERT_EQ(PdaHost::WriteDocument(PdaHost::DefaultTable(), straight, a, data, c.writeSizes), 0);
        ASSERT_EQ(PdaHost::WriteDocument(GatheringTable(), gathered, a, data, c.writeSizes), 0);
        EXPECT_EQ(Contents(straight), Contents(gathered));
        // Two equal files could still be wrong in the same way, so the data are also read back.
        Bytes back;
        PdaHost::Attributes read;
        ASSERT_EQ(PdaHost::ReadDocument(PdaHost::DefaultTable(), straight, &read, &back), 0);
        EXPECT_EQ(back, data);
    }
}

TEST_F(Files, AWriteThatMeetsTheFileSizeLimitFailsAsTheGatheredOneDoes)
{
    PdaHost::Attributes a;
    a.compression = 4;
    const Bytes data = Payload(300000);
    std::signal(SIGXFSZ, SIG_IGN); // the write fails with EFBIG instead
    rlimit was{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &was), 0);
    rlimit limit = was;
    // Only the soft limit is lowered, which lets the process raise it again afterwards. 100000
    // lies well inside the 300000 bytes to be written.
    limit.rlim_cur = 100000;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    const int32_t straight = PdaHost::WriteDocument(PdaHost::DefaultTable(), dir_.File("straight.pda"), a, data);
    const int32_t gathered = PdaHost::WriteDocument(GatheringTable(), dir_.File("gathered.pda"), a, data);
    // Limit and signal handling belong to the whole process, so both are put back before the
    // results are checked.
    setrlimit(RLIMIT_FSIZE, &was);
    std::signal(SIGXFSZ, SIG_DFL);
    EXPECT_LT(straight, 0);
    EXPECT_EQ(straight, gathered);
    EXPECT_EQ(Contents(dir_.File("straight.pda")).size(), 100000u) << "what fitted was written";
}

} // namespace
