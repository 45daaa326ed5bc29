// The in-memory stream module on its own: its table, loaded with dlopen as
// the driver loads it, and every contract of a stream table.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "lumpda_iofns.h"
#include "lumpda_status.h"

namespace {

// The table is fetched once per process and the module is never closed, so the pointers stay valid
// and all tests here share one set of streams and handles.
const IOFns& MemoryModule()
{
    static const IOFns* table = [] {
        void* module = dlopen(LUM_LIB_DIR "/libroradad.so", RTLD_NOW | RTLD_LOCAL);
        if (!module) return static_cast<const IOFns*>(nullptr);
        auto entry = reinterpret_cast<RIOGetIOFuncsFn>(dlsym(module, "RIOGetIOFuncs"));
        return entry ? entry() : nullptr;
    }();
    if (!table) ADD_FAILURE() << "libroradad.so or its entry cannot be loaded: " << dlerror();
    return *table;
}

// A name of its own for every test, so that tests never share a stream.
std::string TestStreamName(const char* suffix = "")
{
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    return std::string("mem://module/") + info->test_suite_name() + "." + info->name() + suffix;
}

// Returns an open handle that the caller must close. It stands just after the bytes written, so
// reading them back through it takes a seek first. With no bytes there is no Write call at all.
StreamHandle CreateWith(const std::string& name, const std::string& bytes, uint32_t attributes = 0)
{
    const IOFns& io = MemoryModule();
    const StreamHandle handle = io.Create(name.c_str(), 0, 0, nullptr, attributes);
    EXPECT_GT(handle, 0);
    if (!bytes.empty()) {
        EXPECT_EQ(io.Write(handle, bytes.data(), static_cast<uint32_t>(bytes.size())), 0);
    }
    return handle;
}

// Starts at the handle's current position, not at the beginning. Ten bytes arrive as 7, then 3,
// then a 0 that ends the loop; a negative status ends it the same way, without being reported.
std::string ReadAll(StreamHandle handle)
{
    const IOFns& io = MemoryModule();
    std::string all;
    char buffer[7]; // small, so that a read ends inside the data
    for (int32_t got; (got = io.Read(handle, buffer, sizeof buffer)) > 0;) all.append(buffer, static_cast<size_t>(got));
    return all;
}

} // namespace

TEST(MemoryModule, HandsOutVersion3WithSevenOperations)
{
    const IOFns& io = MemoryModule();
    EXPECT_EQ(io.version, IOFNS_VERSION);
    for (const void* slot : {reinterpret_cast<const void*>(io.Create), reinterpret_cast<const void*>(io.Delete),
                             reinterpret_cast<const void*>(io.Open), reinterpret_cast<const void*>(io.Close),
                             reinterpret_cast<const void*>(io.Write), reinterpret_cast<const void*>(io.Read),
                             reinterpret_cast<const void*>(io.Seek)})
        EXPECT_NE(slot, nullptr);
    for (IOSpareFn spare : io.spare) EXPECT_EQ(spare, nullptr);
}

TEST(MemoryModule, ReadsThroughAnotherHandleSeeWhatIsWritten)
{
    const IOFns& io = MemoryModule();
    const std::string name = TestStreamName();
    const StreamHandle writer = CreateWith(name, "hello");
    const StreamHandle reader = io.Open(name.c_str(), 0, 0, nullptr, IO_OPEN_READ);
    ASSERT_GT(reader, 0);
    EXPECT_NE(reader, writer);
    EXPECT_EQ(ReadAll(reader), "hello");
    char byte;
    EXPECT_EQ(io.Read(reader, &byte, 1), 0) << "0 at the end of the data";
    // Each handle has its own position. The reader stopped at 5 and the writer also stands at 5,
    // so the seven new bytes land where the reader goes on, and the second ReadAll gives only
    // them.
    EXPECT_EQ(io.Write(writer, ", world", 7), 0);
    EXPECT_EQ(ReadAll(reader), ", world");
    EXPECT_EQ(io.Close(reader), 0);
    EXPECT_EQ(io.Close(writer), 0);
    EXPECT_EQ(io.Delete(name.c_str(), 0), 0);
}

TEST(MemoryModule, SeekGivesTheNewPositionOrRefuses)
{
    struct Case {
        int32_t offset;
        int32_t origin;
        int32_t result; // from position 4 of a stream of 10 bytes
    };
    // From position 4 and size 10, 4 + 2 gives 6, 4 - 5 would be -1 and is refused, and 10 + 5
    // gives 15, as standing past the end is allowed. INT32_MAX itself is a valid position, but 4 +
    // INT32_MAX does not fit in the signed result. An unknown origin is a bad parameter, not a
    // failed seek.
    const Case cases[] = {
        {0, IO_SEEK_SET, 0},         {7, IO_SEEK_SET, 7},           {2, IO_SEEK_CUR, 6},
        {-4, IO_SEEK_CUR, 0},        {-5, IO_SEEK_CUR, ERR_SEEK_FAILED}, {0, IO_SEEK_END, 10},
        {5, IO_SEEK_END, 15},        {-10, IO_SEEK_END, 0},         {-11, IO_SEEK_END, ERR_SEEK_FAILED},
        {-1, IO_SEEK_SET, ERR_SEEK_FAILED}, {INT32_MAX, IO_SEEK_SET, INT32_MAX},
        {INT32_MAX, IO_SEEK_CUR, ERR_SEEK_FAILED}, {INT32_MAX, IO_SEEK_END, ERR_SEEK_FAILED},
        {0, 3, ERR_INVALID_PARAMETER},
    };
    const IOFns& io = MemoryModule();
    const std::string name = TestStreamName();
    const StreamHandle handle = CreateWith(name, "0123456789");
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "offset " << c.offset << " origin " << c.origin);
        ASSERT_EQ(io.Seek(handle, 4, IO_SEEK_SET), 4);
        EXPECT_EQ(io.Seek(handle, c.offset, c.origin), c.result);
        if (c.result < 0) {
            EXPECT_EQ(io.Seek(handle, 0, IO_SEEK_CUR), 4) << "a refused seek keeps the position";
        }
    }
    EXPECT_EQ(io.Close(handle), 0);
    EXPECT_EQ(io.Delete(name.c_str(), 0), 0);
}

TEST(MemoryModule, PastTheEndReadsNothingAndAWriteThereFillsTheGapWithZeros)
{
    const IOFns& io = MemoryModule();
    const std::string name = TestStreamName();
    const StreamHandle handle = CreateWith(name, "abc");
    ASSERT_EQ(io.Seek(handle, 6, IO_SEEK_SET), 6);
    char byte;
    EXPECT_EQ(io.Read(handle, &byte, 1), 0);
    EXPECT_EQ(io.Write(handle, "z", 1), 0);
    ASSERT_EQ(io.Seek(handle, 0, IO_SEEK_SET), 0);
    // The data is 3 bytes, the gap covers offsets 3 to 5 and z lands at 6, which makes 7. The
    // length is spelled out because a string built from the literal alone would stop at the first
    // zero byte.
    EXPECT_EQ(ReadAll(handle), std::string("abc\0\0\0z", 7));
    EXPECT_EQ(io.Close(handle), 0);
    EXPECT_EQ(io.Delete(name.c_str(), 0), 0);
}

TEST(MemoryModule, GrowthPastTheSigned32BitRangeIsRefusedWithNothingWritten)
{
    const IOFns& io = MemoryModule();
    const std::string name = TestStreamName();
    const StreamHandle handle = CreateWith(name, "abc");
    // Seeking alone does not grow the stream; one byte written at INT32_MAX would make its size
    // 2147483648, one more than a signed 32-bit position can express.
    ASSERT_EQ(io.Seek(handle, INT32_MAX, IO_SEEK_SET), INT32_MAX);
    EXPECT_EQ(io.Write(handle, "x", 1), ERR_DISK_FULL);
    EXPECT_EQ(io.Write(handle, "x", 0), 0) << "an empty write fits anywhere";
    ASSERT_EQ(io.Seek(handle, INT32_MAX - 3, IO_SEEK_SET), INT32_MAX - 3);
    // In 32-bit arithmetic 2147483644 + 4294967295 wraps to 2147483643, which looks like a size in
    // range, so the check has to use the true sum. It must also come before any copying, since the
    // buffer is far shorter than the length given.
    EXPECT_EQ(io.Write(handle, "x", UINT32_MAX), ERR_DISK_FULL);
    EXPECT_EQ(io.Seek(handle, 0, IO_SEEK_END), 3) << "the stream kept its size";
    EXPECT_EQ(io.Close(handle), 0);
    EXPECT_EQ(io.Delete(name.c_str(), 0), 0);
}

TEST(MemoryModule, OpenModeGivesTheAccessAndShareBitsAreIgnored)
{
    // As a local file opened for writing alone, such a stream reads until it is first written.
    struct Case {
        uint32_t mode;
        int32_t read;
        int32_t write;
        int32_t readAfterWrite;
    };
    // Rows with a share bit expect the same as the row of the same mode without it, and mode 3
    // behaves as IO_OPEN_READWRITE. For IO_OPEN_WRITE the first read gives 3 bytes, the write
    // succeeds and the read after it is denied.
    const Case cases[] = {
        {IO_OPEN_READ, 3, ERR_ACCESS_DENIED, 3},
        {IO_OPEN_WRITE, 3, 0, ERR_ACCESS_DENIED},
        {IO_OPEN_READWRITE, 3, 0, 3},
        {3, 3, 0, 3},
        {IO_OPEN_READ | IO_SHARE_NONE, 3, ERR_ACCESS_DENIED, 3},
        {IO_OPEN_WRITE | IO_SHARE_NONE, 3, 0, ERR_ACCESS_DENIED},
        {IO_OPEN_READWRITE | IO_SHARE_READ, 3, 0, 3},
    };
    const IOFns& io = MemoryModule();
    const std::string name = TestStreamName();
    const StreamHandle holder = CreateWith(name, "abc");
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode);
        const StreamHandle handle = io.Open(name.c_str(), 0, 0, nullptr, c.mode);
        ASSERT_GT(handle, 0);
        char buffer[3];
        EXPECT_EQ(io.Read(handle, buffer, sizeof buffer), c.read);
        // Reading moved the position to 3; going back to 0 makes the write replace abc with the
        // same bytes, so the stream is unchanged for the next row.
        ASSERT_EQ(io.Seek(handle, 0, IO_SEEK_SET), 0);
        EXPECT_EQ(io.Write(handle, "abc", 3), c.write);
        ASSERT_EQ(io.Seek(handle, 0, IO_SEEK_SET), 0);
        EXPECT_EQ(io.Read(handle, buffer, sizeof buffer), c.readAfterWrite);
        EXPECT_EQ(io.Close(handle), 0);
    }
    // A fresh handle is needed, since the right to read is lost per handle, at its first write.
    const StreamHandle emptyWrite = io.Open(name.c_str(), 0, 0, nullptr, IO_OPEN_WRITE);
    EXPECT_EQ(io.Write(emptyWrite, "", 0), 0);
    char byte;
    EXPECT_EQ(io.Read(emptyWrite, &byte, 1), ERR_ACCESS_DENIED) << "a write of no bytes is a first write too";
    EXPECT_EQ(io.Close(emptyWrite), 0);
    EXPECT_EQ(io.Close(holder), 0);
    EXPECT_EQ(io.Delete(name.c_str(), 0), 0);
}

TEST(MemoryModule, CreateTruncatesForEveryHandleUnlessAskedForANewStream)
{
    const IOFns& io = MemoryModule();
    const std::string name = TestStreamName();
    const StreamHandle first = CreateWith(name, "old bytes");
    EXPECT_EQ(io.Create(name.c_str(), 0, 0, nullptr, IO_CREATE_NEW), ERR_CREATE_FAILED);
    EXPECT_EQ(io.Seek(first, 0, IO_SEEK_END), 9) << "a refused Create keeps the stream";

    // This Create finds the name in use and empties the stream that the first handle is still open
    // on. That handle was last moved to 9, beyond the 3 new bytes, hence the seek back before
    // reading.
    const StreamHandle second = CreateWith(name, "new");
    ASSERT_EQ(io.Seek(first, 0, IO_SEEK_SET), 0);
    EXPECT_EQ(ReadAll(first), "new");
    EXPECT_EQ(io.Close(first), 0);
    EXPECT_EQ(io.Close(second), 0);
    EXPECT_EQ(io.Delete(name.c_str(), 0), 0);

    const StreamHandle fresh = io.Create(name.c_str(), 0, 0, nullptr, IO_CREATE_NEW);
    EXPECT_GT(fresh, 0) << "a new name may be created with IO_CREATE_NEW";
    EXPECT_EQ(io.Close(fresh), 0);
    EXPECT_EQ(io.Delete(name.c_str(), 0), 0);
}

TEST(MemoryModule, AReadOnlyStreamRefusesWritingAndDeleting)
{
    const IOFns& io = MemoryModule();
    const std::string name = TestStreamName();
    // The attribute binds the creating handle too, so the stream stays empty. Since Delete is
    // refused as well, the stream remains in the module after the test, under a name of its own.
    const StreamHandle created = io.Create(name.c_str(), 0, 0, nullptr, IO_CREATE_READONLY);
    ASSERT_GT(created, 0);
    EXPECT_EQ(io.Write(created, "x", 1), ERR_ACCESS_DENIED);
    EXPECT_EQ(io.Open(name.c_str(), 0, 0, nullptr, IO_OPEN_READWRITE), ERR_ACCESS_DENIED);
    EXPECT_EQ(io.Create(name.c_str(), 0, 0, nullptr, 0), ERR_ACCESS_DENIED);
    EXPECT_EQ(io.Delete(name.c_str(), 0), ERR_ACCESS_DENIED);
    const StreamHandle reader = io.Open(name.c_str(), 0, 0, nullptr, IO_OPEN_READ);
    EXPECT_GT(reader, 0);
    EXPECT_EQ(io.Close(reader), 0);
    EXPECT_EQ(io.Close(created), 0);
}

TEST(MemoryModule, ADeletedStreamIsGoneByNameButReadableThroughOpenHandles)
{
    const IOFns& io = MemoryModule();
    const std::string name = TestStreamName();
    const StreamHandle handle = CreateWith(name, "kept");
    EXPECT_EQ(io.Delete(name.c_str(), 0), 0);
    EXPECT_EQ(io.Open(name.c_str(), 0, 0, nullptr, IO_OPEN_READ), ERR_FILE_NOT_FOUND);
    EXPECT_EQ(io.Delete(name.c_str(), 0), ERR_FILE_NOT_FOUND);
    // Delete took away only the name; the data lives on for this handle, which stands at 4 after
    // its write and so has to seek back.
    ASSERT_EQ(io.Seek(handle, 0, IO_SEEK_SET), 0);
    EXPECT_EQ(ReadAll(handle), "kept");
    EXPECT_EQ(io.Close(handle), 0);
}

TEST(MemoryModule, RefusesNamesAndHandlesItDoesNotKnow)
{
    const IOFns& io = MemoryModule();
    EXPECT_EQ(io.Open(TestStreamName().c_str(), 0, 0, nullptr, IO_OPEN_READ), ERR_FILE_NOT_FOUND);
    EXPECT_EQ(io.Open(nullptr, 0, 0, nullptr, IO_OPEN_READ), ERR_INVALID_PARAMETER);
    EXPECT_EQ(io.Create("", 0, 0, nullptr, 0), ERR_INVALID_PARAMETER);
    EXPECT_EQ(io.Delete(nullptr, 0), ERR_INVALID_PARAMETER);

    const StreamHandle closed = CreateWith(TestStreamName(), "");
    EXPECT_EQ(io.Close(closed), 0);
    char byte;
    // 65537 would turn into handle 1 if it were cut to 16 bits. The closed handle was valid until
    // just before, and no stream may be opened in between, as its number could then be handed out
    // again.
    for (StreamHandle handle : {0, -1, INT16_MAX + 1, 65537, closed}) {
        SCOPED_TRACE(handle);
        EXPECT_EQ(io.Close(handle), ERR_INVALID_HANDLE);
        EXPECT_EQ(io.Write(handle, "x", 1), ERR_INVALID_HANDLE);
        EXPECT_EQ(io.Read(handle, &byte, 1), ERR_INVALID_HANDLE);
        EXPECT_EQ(io.Seek(handle, 0, IO_SEEK_SET), ERR_INVALID_HANDLE);
    }
    EXPECT_EQ(io.Delete(TestStreamName().c_str(), 0), 0);
}

TEST(MemoryModule, HandlesStayWithin1To32767)
{
    const IOFns& io = MemoryModule();
    const std::string name = TestStreamName();
    // The creating handle counts against the limit too, so the loop can open 32766 more before it
    // fails.
    std::set<StreamHandle> open{CreateWith(name, "x")};
    StreamHandle handle;
    while ((handle = io.Open(name.c_str(), 0, 0, nullptr, IO_OPEN_READ)) > 0) {
        ASSERT_LE(handle, INT16_MAX);
        ASSERT_TRUE(open.insert(handle).second) << "handle " << handle << " handed out twice";
    }
    EXPECT_EQ(handle, ERR_IO_FAILURE) << "too many open streams";
    EXPECT_EQ(open.size(), size_t{INT16_MAX}) << "every handle in 1..32767 is usable";
    EXPECT_EQ(io.Create(TestStreamName("-more").c_str(), 0, 0, nullptr, 0), ERR_IO_FAILURE);
    // The Create that found no free handle must not leave its name behind. The error also shows
    // that the name is looked up before a handle is sought, or it would be ERR_IO_FAILURE.
    EXPECT_EQ(io.Open(TestStreamName("-more").c_str(), 0, 0, nullptr, 0), ERR_FILE_NOT_FOUND);
    const StreamHandle freed = *open.begin();
    EXPECT_EQ(io.Close(freed), 0);
    open.erase(freed);
    const StreamHandle again = io.Open(name.c_str(), 0, 0, nullptr, IO_OPEN_READ);
    EXPECT_EQ(again, freed) << "the one free handle is handed out";
    open.insert(again);
    // Tests in one process share the module's handles, so leaving these open would make a later
    // Create or Open fail.
    for (StreamHandle held : open) ASSERT_EQ(io.Close(held), 0);
    EXPECT_EQ(io.Delete(name.c_str(), 0), 0);
}

TEST(MemoryModule, ThreadsWriteTheirOwnPartsOfOneStream)
{
    constexpr int kThreads = 8;
    constexpr int kPart = 4096;
    const IOFns& io = MemoryModule();
    const std::string name = TestStreamName();
    // Created before the threads start, so that each Open finds the name. Nothing is written
    // through it, so it still stands at 0 when ReadAll runs.
    const StreamHandle holder = CreateWith(name, "");
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&io, &name, t] {
            const StreamHandle handle = io.Open(name.c_str(), 0, 0, nullptr, IO_OPEN_READWRITE);
            ASSERT_GT(handle, 0);
            const std::string part(kPart, static_cast<char>('a' + t));
            // Thread t owns the 4096 bytes from t * 4096 and fills them in eight writes of 512. It
            // may run before threads with lower parts; the gap it leaves holds zeros until they
            // fill it, so the total is 32768 bytes in any order.
            ASSERT_EQ(io.Seek(handle, t * kPart, IO_SEEK_SET), t * kPart);
            for (int i = 0; i < kPart; i += 512) ASSERT_EQ(io.Write(handle, part.data() + i, 512), 0);
            ASSERT_EQ(io.Close(handle), 0);
        });
    for (std::thread& thread : threads) thread.join();
    const std::string all = ReadAll(holder);
    ASSERT_EQ(all.size(), size_t{kThreads * kPart});
    for (int t = 0; t < kThreads; ++t)
        EXPECT_EQ(all.substr(static_cast<size_t>(t * kPart), kPart), std::string(kPart, static_cast<char>('a' + t)));
    EXPECT_EQ(io.Close(holder), 0);
    EXPECT_EQ(io.Delete(name.c_str(), 0), 0);
}
