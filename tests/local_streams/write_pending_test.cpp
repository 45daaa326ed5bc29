// A stream opened for writing holds the file for reading until its first
// Write, which opens the same file again with the access asked for.
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "local_streams_fixture.h"

namespace {

TEST_F(LocalStreams, AReadonlyFileOpenedForWritingReadsOnAndRefusesWrites)
{
    const std::string path = MakeReadonlyFile("ro.pda", "0123456789");
    const StreamHandle handle = Open(path, IO_OPEN_READWRITE);
    ASSERT_GT(handle, 0);
    EXPECT_EQ(Read(handle, 4), "0123");
    EXPECT_EQ(Write(handle, "x"), ERR_WRITE_FAILED);  // reopened for reading only
    EXPECT_EQ(Read(handle, 3), "456");                 // at the same position
    EXPECT_EQ(Write(handle, "x"), ERR_ACCESS_DENIED); // now a write through a reading handle
    EXPECT_EQ(Read(handle, 3), "789");
    EXPECT_EQ(io.Close(handle), 0);
    EXPECT_EQ(FileContent(path), "0123456789");
}

TEST_F(LocalStreams, AFileCreatedReadonlyCannotBeOpenedForWriting)
{
    const std::string path = Path("created-ro.pda");
    const StreamHandle created = Create(path, IO_CREATE_READONLY);
    ASSERT_GT(created, 0);
    ASSERT_EQ(io.Close(created), 0);
    const StreamHandle handle = Open(path, IO_OPEN_WRITE);
    ASSERT_GT(handle, 0);
    EXPECT_EQ(Write(handle, "x"), ERR_WRITE_FAILED);
    EXPECT_EQ(io.Close(handle), 0);
    EXPECT_EQ(FileContent(path), "");
}

TEST_F(LocalStreams, TheFirstWriteContinuesAtTheReadPosition)
{
    const std::string path = MakeFile("rw.pda", "0123456789");
    const StreamHandle handle = Open(path, IO_OPEN_READWRITE);
    ASSERT_GT(handle, 0);
    EXPECT_EQ(Read(handle, 3), "012");
    EXPECT_EQ(Write(handle, "AB"), 0);
    EXPECT_EQ(Read(handle, 2), "56");
    EXPECT_EQ(Write(handle, "C"), 0);
    EXPECT_EQ(io.Close(handle), 0);
    EXPECT_EQ(FileContent(path), "012AB56C89");
}

TEST_F(LocalStreams, AWriteOfZeroBytesOpensTheFileForWriting)
{
    const std::string path = MakeFile("zero.pda", "0123456789");
    const StreamHandle handle = Open(path, IO_OPEN_READWRITE);
    ASSERT_GT(handle, 0);
    // A reader that refuses writers can still come in: the stream only reads.
    const StreamHandle before = Open(path, IO_OPEN_READ | IO_SHARE_READ);
    EXPECT_GT(before, 0);
    EXPECT_EQ(io.Close(before), 0);
    EXPECT_EQ(io.Write(handle, nullptr, 0), 0);
    EXPECT_EQ(Open(path, IO_OPEN_READ | IO_SHARE_READ), ERR_OPEN_FAILED);
    EXPECT_EQ(io.Close(handle), 0);
}

TEST_F(LocalStreams, AWriterRefusedByAnotherStreamFallsBackToReading)
{
    const std::string path = MakeFile("refused.pda", "0123456789");
    const StreamHandle handle = Open(path, IO_OPEN_READWRITE);
    ASSERT_GT(handle, 0);
    const StreamHandle reader = Open(path, IO_OPEN_READ | IO_SHARE_READ);
    ASSERT_GT(reader, 0);
    EXPECT_EQ(Read(handle, 2), "01");
    EXPECT_EQ(Write(handle, "x"), ERR_WRITE_FAILED);
    EXPECT_EQ(Read(handle, 2), "23");
    EXPECT_EQ(io.Close(reader), 0);
    // The fallback is for good: the stream has settled on reading.
    EXPECT_EQ(Write(handle, "x"), ERR_ACCESS_DENIED);
    EXPECT_EQ(io.Close(handle), 0);
    EXPECT_EQ(FileContent(path), "0123456789");
}

TEST_F(LocalStreams, TheReopenWritesToTheFileThatOpenOpened)
{
    const std::string path = MakeFile("moved.pda", "original");
    const StreamHandle handle = Open(path, IO_OPEN_READWRITE);
    ASSERT_GT(handle, 0);
    const std::string moved = Path("moved-away.pda");
    ASSERT_EQ(std::rename(path.c_str(), moved.c_str()), 0);
    MakeFile("moved.pda", "newcomer");
    EXPECT_EQ(Write(handle, "ORIG"), 0);
    EXPECT_EQ(io.Close(handle), 0);
    EXPECT_EQ(FileContent(moved), "ORIGinal");
    EXPECT_EQ(FileContent(path), "newcomer");
}

TEST_F(LocalStreams, AWriteOnlyStreamReadsUntilItsFirstWrite)
{
    const std::string path = MakeFile("wo.pda", "0123456789");
    const StreamHandle handle = Open(path, IO_OPEN_WRITE);
    ASSERT_GT(handle, 0);
    EXPECT_EQ(Read(handle, 2), "01");
    EXPECT_EQ(Write(handle, "x"), 0);
    char byte = 0;
    EXPECT_EQ(io.Read(handle, &byte, 1), ERR_ACCESS_DENIED);
    EXPECT_EQ(io.Close(handle), 0);
    EXPECT_EQ(FileContent(path), "01x3456789");
}

// With no descriptor to be had, the reopen cannot open the file again: the
// stream is left without a file, and every later operation says so.
void ReopenWithoutDescriptors(const IOFns& io, const std::string& path)
{
    rlimit saved{};
    getrlimit(RLIMIT_NOFILE, &saved);
    const int hole = dup(0);                       // the lowest free descriptor, kept free below
    const StreamHandle handle = io.Open(path.c_str(), 0, 0, nullptr, IO_OPEN_READWRITE);
    const int streamFd = hole + 1;                 // the stream took the next one
    close(hole);
    rlimit tight = saved;
    tight.rlim_cur = static_cast<rlim_t>(streamFd); // the hole is the only descriptor left
    setrlimit(RLIMIT_NOFILE, &tight);
    char byte = 0;
    const bool ok = handle > 0 && io.Write(handle, "x", 1) == ERR_IO_FAILURE &&
                    io.Read(handle, &byte, 1) == ERR_INVALID_HANDLE &&
                    io.Write(handle, "x", 1) == ERR_INVALID_HANDLE &&
                    io.Seek(handle, 0, IO_SEEK_SET) == ERR_INVALID_HANDLE;
    setrlimit(RLIMIT_NOFILE, &saved);
    const bool closed = io.Close(handle) == 0 && io.Close(handle) == ERR_INVALID_HANDLE;
    std::exit(ok && closed ? 0 : 1);
}

TEST_F(LocalStreams, AFailedReopenLeavesAStreamWithoutAFile)
{
    const std::string path = MakeFile("no-fd.pda", "0123456789");
    GTEST_FLAG_SET(death_test_style, "fast");
    EXPECT_EXIT(ReopenWithoutDescriptors(io, path), ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(FileContent(path), "0123456789");
}

} // namespace
