// The default stream table on local files: the operations, their failures,
// file:// names, seeking, and handles that are not (or no longer) streams.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <functional>
#include <thread>

#include "local_streams_fixture.h"

namespace {

// Callers find the operations by their place in the table, so the spare entries are checked to be
// null as well as the seven to be set.
TEST_F(LocalStreams, TableHasVersionThreeAndSevenOperations)
{
    EXPECT_EQ(io.version, 3);
    EXPECT_TRUE(io.Create && io.Delete && io.Open && io.Close && io.Write && io.Read && io.Seek);
    for (IOSpareFn spare : io.spare) EXPECT_EQ(spare, nullptr);
}

TEST_F(LocalStreams, CreateWriteSeekReadCloseDelete)
{
    const std::string path = Path("page.pda");
    const StreamHandle handle = Create(path);
    ASSERT_GT(handle, 0);
    EXPECT_EQ(Write(handle, "hello, page"), 0);
    // The text has 11 bytes and "page" starts at 7, so the read of 100 comes back short with 4
    // bytes and leaves the position at 11.
    EXPECT_EQ(io.Seek(handle, 7, IO_SEEK_SET), 7);
    EXPECT_EQ(Read(handle, 100), "page");
    // From the end, 11 - 4 = 7; from there, 7 - 2 = 5, where the two bytes ", " stand. Each seek
    // returns the new absolute position, not the distance moved.
    EXPECT_EQ(io.Seek(handle, -4, IO_SEEK_END), 7);
    EXPECT_EQ(io.Seek(handle, -2, IO_SEEK_CUR), 5);
    EXPECT_EQ(Read(handle, 2), ", ");
    EXPECT_EQ(io.Close(handle), 0);
    EXPECT_EQ(FileContent(path), "hello, page");
    EXPECT_EQ(io.Delete(path.c_str(), 0), 0);
    EXPECT_FALSE(FileExists(path));
}

TEST_F(LocalStreams, CreateAlwaysEmptiesAnExistingFile)
{
    const std::string path = MakeFile("old.pda", "old content");
    const StreamHandle handle = Create(path);
    ASSERT_GT(handle, 0);
    // A seek to the end returns the size, so 0 shows that the file was emptied by Create itself
    // and not by the later Close.
    EXPECT_EQ(io.Seek(handle, 0, IO_SEEK_END), 0);
    EXPECT_EQ(io.Close(handle), 0);
    EXPECT_EQ(FileContent(path), "");
}

TEST_F(LocalStreams, ReadonlyAttributeGivesAFileWithoutWriteAccess)
{
    const std::string path = Path("readonly.pda");
    // The new file is made without write bits and the handle follows the same rule: even the
    // stream that created the file cannot write to it.
    const StreamHandle handle = Create(path, IO_CREATE_READONLY | IO_CREATE_NEW);
    ASSERT_GT(handle, 0);
    EXPECT_EQ(Write(handle, "x"), ERR_ACCESS_DENIED); // the handle has read access only
    EXPECT_EQ(io.Close(handle), 0);
    struct stat st{};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    // 0222 selects the write bits of owner, group and others; all three must be clear.
    EXPECT_EQ(st.st_mode & 0222, 0u);
}

// One operation on a prepared folder, and the status it must give.
struct FailureCase {
    const char* label;
    // Gets the running test's fixture because the table is built before any test folder exists.
    // Paths and files must therefore be made inside the function, not in the row.
    std::function<int32_t(LocalStreams&)> operation;
    int32_t expected;
};

// By its label: the bytes of a std::function are no way to show a case.
void PrintTo(const FailureCase& c, std::ostream* out) { *out << c.label; }

// LocalStreams already derives from ::testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class LocalStreamFailures : public LocalStreams, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(LocalStreamFailures, GiveTheirStatus)
{
    EXPECT_EQ(GetParam().operation(*this), GetParam().expected);
}

const FailureCase kFailureCases[] = {
    {"OpenOfAMissingFile", [](LocalStreams& t) { return t.Open(t.Path("missing.pda"), IO_OPEN_READ); },
     ERR_OPEN_FAILED},
    {"OpenOfAMissingFolder", [](LocalStreams& t) { return t.Open(t.Path("no/such.pda"), IO_OPEN_READ); },
     ERR_OPEN_FAILED},
    {"OpenOfAFolder", [](LocalStreams& t) { return t.Open(t.dir.path(), IO_OPEN_READ); }, ERR_OPEN_FAILED},
    {"CreateInAMissingFolder", [](LocalStreams& t) { return t.Create(t.Path("no/such.pda")); }, ERR_FILE_NOT_FOUND},
    {"CreateNewOverAnExistingFile",
     [](LocalStreams& t) { return t.Create(t.MakeFile("there.pda", "x"), IO_CREATE_NEW); }, ERR_CREATE_FAILED},
    {"CreateOverAFolder", [](LocalStreams& t) { return t.Create(t.dir.path()); }, ERR_ACCESS_DENIED},
    {"CreateOverAReadonlyFile", [](LocalStreams& t) { return t.Create(t.MakeReadonlyFile("ro.pda", "x")); },
     ERR_ACCESS_DENIED},
    {"DeleteOfAMissingFile", [](LocalStreams& t) { return t.io.Delete(t.Path("missing.pda").c_str(), 0); },
     ERR_FILE_NOT_FOUND},
    {"DeleteOfAReadonlyFile",
     [](LocalStreams& t) { return t.io.Delete(t.MakeReadonlyFile("ro.pda", "x").c_str(), 0); }, ERR_ACCESS_DENIED},
    {"DeleteOfAFolder", [](LocalStreams& t) { return t.io.Delete(t.dir.path().c_str(), 0); }, ERR_ACCESS_DENIED},
    {"DeleteOfAFileThatAStreamHoldsOpen",
     [](LocalStreams& t) {
         // The status of Delete is kept while the stream is still open, and the stream is closed
         // before returning so that no handle outlives the case. Closing first would let the
         // delete succeed, as DeleteWorksOnceTheLastStreamIsClosed shows.
         const std::string path = t.MakeFile("open.pda", "x");
         const StreamHandle handle = t.Open(path, IO_OPEN_READ);
         const int32_t status = t.io.Delete(path.c_str(), 0);
         t.io.Close(handle);
         return status;
     },
     ERR_DELETE_FAILED},
    {"WriteToADevice", [](LocalStreams& t) {
         // Linux fails every write to /dev/full with ENOSPC, which gives a full disk without
         // filling one. If the open failed, the write would answer ERR_INVALID_HANDLE and the case
         // would fail on that status.
         const StreamHandle handle = t.Open("/dev/full", IO_OPEN_READWRITE);
         const int32_t status = t.Write(handle, "x");
         t.io.Close(handle);
         return status;
     },
     ERR_DISK_FULL},
    {"WriteToACreatedDevice", [](LocalStreams& t) {
         // The same device reached through Create: the name already exists and is not a regular
         // file, yet Create must still give a handle whose write reports the full disk.
         const StreamHandle handle = t.Create("/dev/full");
         const int32_t status = t.Write(handle, "x");
         t.io.Close(handle);
         return status;
     },
     ERR_DISK_FULL},
};

INSTANTIATE_TEST_SUITE_P(Cases, LocalStreamFailures, ::testing::ValuesIn(kFailureCases),
                         CaseLabel());

// The failure table checks which status comes back; here only the sign matters, and the contents
// are the point. A Create that emptied the file before noticing the refusal would return the right
// status and still lose "kept".
TEST_F(LocalStreams, FailedOperationsLeaveTheFilesAsTheyWere)
{
    const std::string readonly = MakeReadonlyFile("ro.pda", "kept");
    const std::string existing = MakeFile("there.pda", "kept too");
    EXPECT_LT(Create(readonly), 0);
    EXPECT_LT(Create(existing, IO_CREATE_NEW), 0);
    EXPECT_LT(io.Delete(readonly.c_str(), 0), 0);
    EXPECT_EQ(FileContent(readonly), "kept");
    EXPECT_EQ(FileContent(existing), "kept too");
}

TEST_F(LocalStreams, DeleteWorksOnceTheLastStreamIsClosed)
{
    const std::string path = MakeFile("open.pda", "x");
    const StreamHandle handle = Open(path, IO_OPEN_READ);
    ASSERT_GT(handle, 0);
    // The refused delete must leave both the file and the stream usable: the Close after it
    // succeeds, and the same Delete call then works.
    EXPECT_EQ(io.Delete(path.c_str(), 0), ERR_DELETE_FAILED);
    EXPECT_EQ(io.Close(handle), 0);
    EXPECT_EQ(io.Delete(path.c_str(), 0), 0);
}

class FileSchemeNames : public LocalStreams, public ::testing::WithParamInterface<const char*> {};

TEST_P(FileSchemeNames, OpenTheLocalPathAfterThePrefix)
{
    const std::string path = MakeFile("scheme.pda", "by prefix");
    // The prefix goes directly in front of the path that MakeFile wrote without it, so the read
    // succeeds only if the prefix is taken off before the file is looked up.
    const StreamHandle handle = Open(GetParam() + path, IO_OPEN_READ);
    ASSERT_GT(handle, 0);
    EXPECT_EQ(Read(handle, 100), "by prefix");
    EXPECT_EQ(io.Close(handle), 0);
}

TEST_P(FileSchemeNames, CreateAndDeleteTheSameLocalPath)
{
    const std::string path = Path("made.pda");
    const StreamHandle handle = Create(GetParam() + path);
    ASSERT_GT(handle, 0);
    EXPECT_EQ(Write(handle, "made"), 0);
    EXPECT_EQ(io.Close(handle), 0);
    // Read back under the plain path: had the prefix become part of the file name, nothing would
    // be found here.
    EXPECT_EQ(FileContent(path), "made");
    EXPECT_EQ(io.Delete((GetParam() + path).c_str(), 0), 0);
    EXPECT_FALSE(FileExists(path));
}

// The spellings differ only in case, so the prefix has to be recognised whatever its case.
INSTANTIATE_TEST_SUITE_P(Prefixes, FileSchemeNames, ::testing::Values("file://", "FILE://", "File://"));

// A non-negative expected value is the absolute position after the seek, and a negative one is the
// status of a failure. The test body uses that sign to decide whether the position must be
// unchanged.
struct SeekCase {
    int32_t offset;
    int32_t origin;
    int32_t expected;
};

class LocalSeeks : public LocalStreams, public ::testing::WithParamInterface<SeekCase> {};

// On a ten-byte file whose position is 4.
TEST_P(LocalSeeks, ReachTheirPositionOrFail)
{
    const StreamHandle handle = Open(MakeFile("ten.pda", "0123456789"), IO_OPEN_READ);
    ASSERT_GT(handle, 0);
    // Starting at 4 rather than 0 lets a seek from the current position give a different result
    // from one that counts from the start.
    ASSERT_EQ(io.Seek(handle, 4, IO_SEEK_SET), 4);
    EXPECT_EQ(io.Seek(handle, GetParam().offset, GetParam().origin), GetParam().expected);
    if (GetParam().expected < 0) {
        EXPECT_EQ(io.Seek(handle, 0, IO_SEEK_CUR), 4); // a failed seek moves nothing
        EXPECT_EQ(Read(handle, 2), "45");              // the file's own position included
    }
    EXPECT_EQ(io.Close(handle), 0);
}

// From position 4 in ten bytes, 3 from the current position gives 7 and -2 from the end gives 8.
// Going past the end is allowed (100, or 10 + 5 = 15), but going before the start is not: 4 - 5
// and 10 - 11 are both -1. An unknown origin is a bad parameter rather than a failed seek, even
// with offset 0.
INSTANTIATE_TEST_SUITE_P(Cases, LocalSeeks,
                         ::testing::Values(SeekCase{0, IO_SEEK_SET, 0}, SeekCase{3, IO_SEEK_CUR, 7},
                                           SeekCase{-4, IO_SEEK_CUR, 0}, SeekCase{-2, IO_SEEK_END, 8},
                                           SeekCase{100, IO_SEEK_SET, 100}, SeekCase{5, IO_SEEK_END, 15},
                                           SeekCase{-1, IO_SEEK_SET, ERR_SEEK_FAILED},
                                           SeekCase{-5, IO_SEEK_CUR, ERR_SEEK_FAILED},
                                           SeekCase{-11, IO_SEEK_END, ERR_SEEK_FAILED},
                                           SeekCase{0, 3, ERR_INVALID_PARAMETER},
                                           SeekCase{0, 4, ERR_INVALID_PARAMETER},
                                           SeekCase{0, -1, ERR_INVALID_PARAMETER}),
                         [](const ::testing::TestParamInfo<SeekCase>& p) {
                             const SeekCase& c = p.param;
                             // Test names may not contain a minus sign, so both numbers are
                             // shifted: offset 0 with origin -1 becomes "From0By100". A row with
                             // an offset below -100 or an origin below -1 would need a larger
                             // shift.
                             return "From" + std::to_string(c.origin + 1) + "By" + std::to_string(c.offset + 100);
                         });

TEST_F(LocalStreams, ReadPastTheEndGivesZero)
{
    const StreamHandle handle = Open(MakeFile("ten.pda", "0123456789"), IO_OPEN_READ);
    ASSERT_GT(handle, 0);
    EXPECT_EQ(io.Seek(handle, 50, IO_SEEK_SET), 50);
    // An empty string means that zero bytes were read; a failed read would come back as "status"
    // and a number. The position stays valid, so the seek back to 8 finds the last two bytes, and
    // only the read after them is empty.
    EXPECT_EQ(Read(handle, 10), "");
    EXPECT_EQ(io.Seek(handle, 8, IO_SEEK_SET), 8);
    EXPECT_EQ(Read(handle, 10), "89");
    EXPECT_EQ(Read(handle, 10), "");
    EXPECT_EQ(io.Close(handle), 0);
}

// A FIFO opens without waiting for a writer, and its reads then wait for the
// writer's bytes rather than fail.
TEST_F(LocalStreams, AFifoOpensAtOnceAndItsReadsWaitForTheWriter)
{
    const std::string path = Path("pipe");
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    const StreamHandle handle = Open(path, IO_OPEN_READ);
    ASSERT_GT(handle, 0);
    // Without a reader, O_NONBLOCK makes this open fail instead of hanging the test, so the stream
    // has to be opened first.
    const int writeEnd = open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC); // a reader is there: no wait
    ASSERT_GE(writeEnd, 0);
    std::thread writer([writeEnd] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50)); // let the read start first
        EXPECT_EQ(write(writeEnd, "late", 4), 4);
        close(writeEnd);
    });
    // Asks for exactly the four bytes that the writer sends, so the result does not depend on when
    // the write end is closed.
    EXPECT_EQ(Read(handle, 4), "late");
    // The join comes before Close because a write to a pipe with no read end left raises SIGPIPE,
    // which would end the whole test program.
    writer.join();
    EXPECT_EQ(io.Close(handle), 0);
}

// The memory of this process as a file: its first page is never mapped, so a
// read there fails with a device error, which has no status of its own.
TEST_F(LocalStreams, ADeviceErrorIsAFailedRead)
{
    const StreamHandle handle = Open("/proc/self/mem", IO_OPEN_READ);
    ASSERT_GT(handle, 0);
    // The Read helper turns a negative result into this text, so the comparison is with the status
    // itself. The errno is EIO, which has no row of its own in the translation and falls back to
    // the caller's default.
    EXPECT_EQ(Read(handle, 16), "status " + std::to_string(ERR_READ_FAILED));
    EXPECT_EQ(io.Close(handle), 0);
}

TEST_F(LocalStreams, TransfersOfZeroBytesSucceed)
{
    const StreamHandle handle = Create(Path("zero.pda"));
    ASSERT_GT(handle, 0);
    // A null buffer is accepted because no byte is transferred; the handle is a real one, so the
    // success does not come from skipping an invalid stream.
    EXPECT_EQ(io.Write(handle, nullptr, 0), 0);
    EXPECT_EQ(io.Read(handle, nullptr, 0), 0);
    EXPECT_EQ(io.Close(handle), 0);
}

// Zero is no stream, and reads, writes and seeks refuse it, but Close accepts it as nothing to do.
TEST_F(LocalStreams, CloseOfHandleZeroDoesNothing)
{
    EXPECT_EQ(io.Close(0), 0);
}

class NotAStream : public LocalStreams, public ::testing::WithParamInterface<StreamHandle> {};

TEST_P(NotAStream, IsRefusedByEveryOperation)
{
    // A real one-byte buffer, so that a refusal can only be about the handle and not about a null
    // pointer.
    char byte = 0;
    const StreamHandle handle = GetParam();
    // Close accepts zero, as CloseOfHandleZeroDoesNothing checks, so zero is left out of this one
    // expectation.
    if (handle != 0) {
        EXPECT_EQ(io.Close(handle), ERR_INVALID_HANDLE);
    }
    EXPECT_EQ(io.Write(handle, &byte, 1), ERR_INVALID_HANDLE);
    EXPECT_EQ(io.Read(handle, &byte, 1), ERR_INVALID_HANDLE);
    EXPECT_EQ(io.Seek(handle, 0, IO_SEEK_SET), ERR_INVALID_HANDLE);
}

// Negative values include a status that a caller passed on without checking, such as
// ERR_OPEN_FAILED. The positive ones look like handles but belong to no open stream.
INSTANTIATE_TEST_SUITE_P(Handles, NotAStream, ::testing::Values(0, -1, ERR_OPEN_FAILED, INT_MIN, 1, 12345, INT_MAX),
                         [](const ::testing::TestParamInfo<StreamHandle>& p) {
                             const StreamHandle h = p.param;
                             // Widened to 64 bits before the sign changes, because INT_MIN has no
                             // positive counterpart in 32 bits; it becomes "Minus2147483648".
                             return (h < 0 ? "Minus" : "Plus") + std::to_string(h < 0 ? -int64_t{h} : h);
                         });

TEST_F(LocalStreams, AClosedHandleStaysRefusedAfterItsSlotIsReused)
{
    const std::string path = MakeFile("reuse.pda", "0123456789");
    const StreamHandle closed = Open(path, IO_OPEN_READ);
    ASSERT_GT(closed, 0);
    ASSERT_EQ(io.Close(closed), 0);
    EXPECT_EQ(io.Close(closed), ERR_INVALID_HANDLE);
    // Enough streams, one after the other, that the closed one's slot is
    // taken again (a freed slot rests while a thousand others are free).
    for (int i = 0; i < 2000; ++i) {
        const StreamHandle handle = Open(path, IO_OPEN_READ);
        ASSERT_GT(handle, 0);
        // A reused slot must give a different handle number; otherwise the old handle would reach
        // somebody else's stream.
        ASSERT_NE(handle, closed);
        ASSERT_EQ(io.Close(handle), 0);
    }
    char byte = 0;
    // Checked again after the reuse: the refusal has to come from the handle's own number, not
    // merely from its slot being empty.
    EXPECT_EQ(io.Read(closed, &byte, 1), ERR_INVALID_HANDLE);
    EXPECT_EQ(io.Close(closed), ERR_INVALID_HANDLE);
}

} // namespace
