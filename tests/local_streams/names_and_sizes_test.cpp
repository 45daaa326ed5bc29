// Names as the caller wrote them, names too long for the stream's buffers,
// positions beyond 32 bits, and many streams at once.
#include <sys/resource.h>
#include <unistd.h>

#include <climits>
#include <thread>
#include <vector>

#include "local_streams_fixture.h"

namespace {

class BackslashNames : public LocalStreams, public ::testing::WithParamInterface<const char*> {};

// On Linux a backslash is a character of a file name: the file is created,
// opened and deleted under exactly the name given.
TEST_P(BackslashNames, AreUsedAsWritten)
{
    // The parameter is joined to the folder's path unchanged. FileContent later opens this same
    // string without the streams, so a backslash turned into a slash anywhere in the stream layer
    // would show up as a missing file.
    const std::string path = Path(GetParam());
    const StreamHandle created = Create(path);
    ASSERT_GT(created, 0);
    EXPECT_EQ(Write(created, "as written"), 0);
    EXPECT_EQ(io.Close(created), 0);
    EXPECT_EQ(FileContent(path), "as written");
    const StreamHandle opened = Open(path, IO_OPEN_READ);
    ASSERT_GT(opened, 0);
    EXPECT_EQ(Read(opened, 100), "as written");
    EXPECT_EQ(io.Close(opened), 0);
    EXPECT_EQ(io.Delete(path.c_str(), 0), 0);
    EXPECT_FALSE(FileExists(path));
}

// Each escaped pair is one backslash in the name, so the third name has two in a row. A drive
// letter or a leading backslash gets no special meaning either.
INSTANTIATE_TEST_SUITE_P(Names, BackslashNames,
                         ::testing::Values("back\\slash.pda", "c:\\drive.pda", "x:\\\\two.pda", "\\lead.pda"));

// A name of exactly this many characters inside the test folder.
std::string NameOfLength(const TempDir& dir, size_t length)
{
    std::string name = dir.path() + "/";
    // The folder and its slash count towards the length: with a folder path of 20 characters, 263
    // leaves 242 times 'n'. If the folder alone is already longer, nothing is appended, since the
    // unsigned subtraction would wrap; the result is then longer than asked, and callers must
    // check its size.
    name.append(length > name.size() ? length - name.size() : 0, 'n');
    return name;
}

struct LengthCase {
    size_t length;
    int32_t create; // expected of Create (and Delete), 0 for a handle
    int32_t open;
};

class NameLengths : public LocalStreams, public ::testing::WithParamInterface<LengthCase> {};

TEST_P(NameLengths, AreKeptOrRefusedCleanly)
{
    const LengthCase& c = GetParam();
    const std::string name = NameOfLength(dir, c.length);
    ASSERT_EQ(name.size(), c.length);
    if (c.create == 0 && name.size() - dir.path().size() - 1 > NAME_MAX)
        GTEST_SKIP() << "the temporary folder's path is too long";
    const StreamHandle created = Create(name);
    // Any positive handle counts as 0, so one comparison covers both success and the exact failure
    // status.
    EXPECT_EQ(created > 0 ? 0 : created, c.create);
    // Closed before the Delete below, because a file that a stream holds open cannot be deleted.
    if (created > 0) io.Close(created);
    // This opens the file that Create just made. For the refused lengths there is no file, and
    // Open reports its single failure status instead of the one Create gives.
    const StreamHandle opened = Open(name, IO_OPEN_READ);
    EXPECT_EQ(opened > 0 ? 0 : opened, c.open);
    if (opened > 0) io.Close(opened);
    EXPECT_EQ(io.Delete(name.c_str(), 0), c.create == 0 ? 0 : c.create);
}

// A stream keeps its name in 263 characters; a longer one is a name too long
// for the file services (ERR_IO_FAILURE), and every failure of Open is
// ERR_OPEN_FAILED.
INSTANTIATE_TEST_SUITE_P(Lengths, NameLengths,
                         ::testing::Values(LengthCase{263, 0, 0}, LengthCase{264, ERR_IO_FAILURE, ERR_OPEN_FAILED},
                                           LengthCase{1023, ERR_IO_FAILURE, ERR_OPEN_FAILED},
                                           LengthCase{1024, ERR_IO_FAILURE, ERR_OPEN_FAILED},
                                           LengthCase{5000, ERR_IO_FAILURE, ERR_OPEN_FAILED}),
                         [](const ::testing::TestParamInfo<LengthCase>& c) {
                             return "Length" + std::to_string(c.param.length);
                         });

TEST_F(LocalStreams, AFileNameCountsWithoutItsPrefix)
{
    const std::string path = NameOfLength(dir, 263);
    if (path.size() - dir.path().size() - 1 > NAME_MAX) GTEST_SKIP() << "the temporary folder's path is too long";
    // MakeFile adds the folder itself, so the folder and the slash are cut off again.
    MakeFile(path.substr(dir.path().size() + 1), "long");
    // With its seven-character prefix the string has 270 characters, more than the 263 allowed,
    // and must still open because only the path counts.
    const StreamHandle handle = Open("file://" + path, IO_OPEN_READ);
    ASSERT_GT(handle, 0);
    EXPECT_EQ(Read(handle, 10), "long");
    EXPECT_EQ(io.Close(handle), 0);
}

TEST_F(LocalStreams, NoNameIsRefused)
{
    EXPECT_EQ(io.Create(nullptr, 0, 0, nullptr, 0), ERR_INVALID_PARAMETER);
    // Open reports a missing name like any other failure, while Create and Delete name the bad
    // parameter.
    EXPECT_EQ(io.Open(nullptr, 0, 0, nullptr, 0), ERR_OPEN_FAILED);
    EXPECT_EQ(io.Delete(nullptr, 0), ERR_INVALID_PARAMETER);
}

struct SizeCase {
    off_t size;
    bool opens;
};

// Shows a failing case by its size instead of the raw bytes of the struct.
void PrintTo(const SizeCase& c, std::ostream* out) { *out << c.size << " bytes"; }

class FileSizes : public LocalStreams, public ::testing::WithParamInterface<SizeCase> {};

// Positions are signed 32-bit: a larger file cannot be opened.
TEST_P(FileSizes, OpenOnlyWithinThirtyOneBits)
{
    const std::string path = MakeFile("sparse.pda", "");
    // Growing a file this way writes no data, so on a file system with sparse files even the 5 GiB
    // case takes hardly any space.
    ASSERT_EQ(truncate(path.c_str(), GetParam().size), 0);
    const StreamHandle handle = Open(path, IO_OPEN_READ);
    EXPECT_EQ(handle > 0, GetParam().opens) << handle;
    if (handle <= 0) {
        EXPECT_EQ(handle, ERR_OPEN_FAILED);
        return;
    }
    // The cast loses nothing, because a size above INT32_MAX has already returned from the test.
    EXPECT_EQ(io.Seek(handle, 0, IO_SEEK_END), static_cast<int32_t>(GetParam().size));
    EXPECT_EQ(io.Close(handle), 0);
}

// 2147483647 is the last size that fits, and one more byte is refused. Cut to 32 bits, 3 GiB would
// turn negative, but 5 GiB would become 1073741824, a plausible size, so the check has to be made
// on the full 64-bit value.
INSTANTIATE_TEST_SUITE_P(Sizes, FileSizes,
                         ::testing::Values(SizeCase{INT32_MAX, true}, SizeCase{off_t{INT32_MAX} + 1, false},
                                           SizeCase{off_t{3} << 30, false}, SizeCase{off_t{5} << 30, false}),
                         [](const ::testing::TestParamInfo<SizeCase>& c) {
                             return "Bytes" + std::to_string(c.param.size);
                         });

TEST_F(LocalStreams, PositionsStopBelowTwoGibibytes)
{
    const StreamHandle handle = Create(Path("edge.pda"));
    ASSERT_GT(handle, 0);
    // The file is still empty: a seek may go to the last position without the file growing.
    EXPECT_EQ(io.Seek(handle, INT32_MAX, IO_SEEK_SET), INT32_MAX);
    EXPECT_EQ(io.Seek(handle, 1, IO_SEEK_CUR), ERR_SEEK_FAILED);
    EXPECT_EQ(Write(handle, "x"), ERR_WRITE_FAILED); // would end beyond the last position
    EXPECT_EQ(io.Seek(handle, INT32_MAX - 1, IO_SEEK_SET), INT32_MAX - 1);
    // This byte occupies position 2147483646, so the file ends at exactly INT32_MAX, the largest
    // size that can still be described.
    EXPECT_EQ(Write(handle, "x"), 0);
    EXPECT_EQ(io.Seek(handle, 0, IO_SEEK_END), INT32_MAX);
    EXPECT_EQ(io.Seek(handle, 1, IO_SEEK_END), ERR_SEEK_FAILED);
    EXPECT_EQ(io.Seek(handle, INT32_MAX, IO_SEEK_SET), INT32_MAX);
    EXPECT_EQ(Read(handle, 10), "");
    EXPECT_EQ(io.Seek(handle, INT32_MAX - 1, IO_SEEK_SET), INT32_MAX - 1);
    EXPECT_EQ(io.Seek(handle, 1, IO_SEEK_END), ERR_SEEK_FAILED);
    EXPECT_EQ(Read(handle, 10), "x"); // the failed seek left the file where it was
    EXPECT_EQ(io.Close(handle), 0);
}

// Raises this process's own limit of descriptors for one test.
class DescriptorLimit {
public:
    explicit DescriptorLimit(rlim_t wanted)
    {
        getrlimit(RLIMIT_NOFILE, &saved_);
        rlimit raised = saved_;
        // An unprivileged process cannot go above its hard limit, so the request is capped there.
        // With a hard limit of 4096 and 10100 wanted, the call succeeds but raised() stays false.
        raised.rlim_cur = std::min(wanted, saved_.rlim_max);
        raised_ = setrlimit(RLIMIT_NOFILE, &raised) == 0 && raised.rlim_cur >= wanted;
    }
    // Puts the old limit back on every way out of the test, a skip or a failed assertion included.
    ~DescriptorLimit() { setrlimit(RLIMIT_NOFILE, &saved_); }
    bool raised() const { return raised_; }

private:
    rlimit saved_{};
    bool raised_ = false;
};

TEST_F(LocalStreams, TenThousandStreamsAtOnce)
{
    constexpr int kStreams = 10000;
    // The extra 100 leaves room for descriptors that the process already has open.
    DescriptorLimit limit(kStreams + 100);
    if (!limit.raised()) GTEST_SKIP() << "the system allows too few descriptors";
    const std::string path = MakeFile("many.pda", "0123456789");
    std::vector<StreamHandle> handles;
    for (int i = 0; i < kStreams; ++i) {
        handles.push_back(Open(path, IO_OPEN_READ));
        ASSERT_GT(handles.back(), 0) << "stream " << i;
    }
    // Samples eleven streams, from 0 to 9970, whose last digits cover 0 to 9. Stream 997 seeks to
    // 7 and must read "7": every stream keeps its own position although all share one file.
    for (int i = 0; i < kStreams; i += 997) {
        EXPECT_EQ(io.Seek(handles[i], i % 10, IO_SEEK_SET), i % 10);
        EXPECT_EQ(Read(handles[i], 1), std::string(1, static_cast<char>('0' + i % 10)));
    }
    for (StreamHandle handle : handles) ASSERT_EQ(io.Close(handle), 0);
}

TEST_F(LocalStreams, StreamsOnSeveralThreads)
{
    constexpr int kThreads = 8;
    constexpr int kRounds = 50;
    // Each thread touches only its own element, so no lock is needed; the counts are read after
    // every thread has been joined.
    std::vector<int> failures(kThreads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            // A file for each thread, so the threads share the stream table but never compete for
            // the same file.
            const std::string path = Path("thread" + std::to_string(t) + ".pda");
            const std::string bytes = "thread " + std::to_string(t);
            for (int i = 0; i < kRounds; ++i) {
                // Each round empties the file of the round before, so reading up to 100 bytes must
                // give exactly this round's text.
                const StreamHandle handle = Create(path);
                const bool ok = handle > 0 && Write(handle, bytes) == 0 && io.Seek(handle, 0, IO_SEEK_SET) == 0 &&
                                Read(handle, 100) == bytes && io.Close(handle) == 0;
                failures[t] += ok ? 0 : 1;
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    for (int t = 0; t < kThreads; ++t) EXPECT_EQ(failures[t], 0) << "thread " << t;
}

} // namespace
