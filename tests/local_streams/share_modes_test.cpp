// Share modes between streams: in this process, and against a holder in
// another process.
#include <sys/wait.h>
#include <unistd.h>

#include "local_streams_fixture.h"

namespace {

// How a stream comes to hold the file.
enum class Holds {
    kOpen,             // Open with the mode: read access until a first write
    kOpenAndWritten,   // Open with the mode and a Write of 0 bytes: the access asked for
    kCreate,           // Create: read and write access, shared both ways
};

// Create takes no share mode, so the mode beside Holds::kCreate is not used.
struct ShareCase {
    const char* label;
    Holds first;
    uint32_t firstMode;
    Holds second;
    uint32_t secondMode;
    bool secondOpens;
};

void PrintTo(const ShareCase& c, std::ostream* out) { *out << c.label; }

class ShareModes : public LocalStreams, public ::testing::WithParamInterface<ShareCase> {
protected:
    StreamHandle Take(Holds how, uint32_t mode, const std::string& path)
    {
        if (how == Holds::kCreate) return Create(path);
        const StreamHandle handle = Open(path, mode);
        // A write of no bytes makes the stream take its write access without changing the file. If
        // that is refused, the stream opened for reading is closed, so that it cannot block later
        // ones, and the negative status counts as not opened.
        if (how == Holds::kOpenAndWritten && handle > 0 && io.Write(handle, "", 0) != 0) {
            io.Close(handle);
            return ERR_WRITE_FAILED;
        }
        return handle;
    }
};

TEST_P(ShareModes, DecideWhetherASecondStreamOpens)
{
    const ShareCase& c = GetParam();
    const std::string path = MakeFile("shared.pda", "0123456789");
    const StreamHandle first = Take(c.first, c.firstMode, path);
    ASSERT_GT(first, 0);
    const StreamHandle second = Take(c.second, c.secondMode, path);
    EXPECT_EQ(second > 0, c.secondOpens) << "second: " << second;
    if (second > 0) {
        EXPECT_EQ(io.Close(second), 0);
    }
    EXPECT_EQ(io.Close(first), 0);
    // Once the first is gone nothing stands in the way.
    const StreamHandle again = Take(c.second, c.secondMode, path);
    // Repeating the same request shows that an earlier refusal came from the first stream and not
    // from the mode itself.
    EXPECT_GT(again, 0);
    io.Close(again);
}

// Sharing is checked both ways: each stream must allow the access the other one has. Create after
// a stream that shares only reading fails because it wants to write; a stream sharing only reading
// fails after Create because a writer is already there. PendingWriterIsAReader and
// WrittenStreamIsAWriter use the same modes and differ only in the empty write. A write-only
// holder does not read, so sharing only writing is enough beside it.
const ShareCase kShareCases[] = {
    {"ReadersSharingAll", Holds::kOpen, IO_SHARE_ALL, Holds::kOpen, IO_SHARE_ALL, true},
    {"ReaderAfterShareNothing", Holds::kOpen, IO_SHARE_NONE, Holds::kOpen, IO_SHARE_ALL, false},
    {"ShareNothingAfterReader", Holds::kOpen, IO_SHARE_ALL, Holds::kOpen, IO_SHARE_NONE, false},
    {"ReadersSharingRead", Holds::kOpen, IO_SHARE_READ, Holds::kOpen, IO_SHARE_READ, true},
    {"ReaderAfterShareWriteOnly", Holds::kOpen, IO_SHARE_WRITE, Holds::kOpen, IO_SHARE_ALL, false},
    {"CreateAfterShareReadOnly", Holds::kOpen, IO_SHARE_READ, Holds::kCreate, 0, false},
    {"CreateAfterReaderSharingAll", Holds::kOpen, IO_SHARE_ALL, Holds::kCreate, 0, true},
    {"ShareReadOnlyAfterAWriter", Holds::kCreate, 0, Holds::kOpen, IO_SHARE_READ, false},
    {"ReaderAfterAWriter", Holds::kCreate, 0, Holds::kOpen, IO_SHARE_ALL, true},
    {"PendingWriterIsAReader", Holds::kOpen, IO_OPEN_READWRITE | IO_SHARE_ALL, Holds::kOpen, IO_SHARE_READ, true},
    {"WrittenStreamIsAWriter", Holds::kOpenAndWritten, IO_OPEN_READWRITE | IO_SHARE_ALL, Holds::kOpen, IO_SHARE_READ,
     false},
    {"WriterAfterShareReadOnly", Holds::kOpen, IO_SHARE_READ, Holds::kOpenAndWritten, IO_OPEN_WRITE, false},
    {"WritersSharingAll", Holds::kCreate, 0, Holds::kOpenAndWritten, IO_OPEN_WRITE | IO_SHARE_ALL, true},
    {"ReaderAfterAWriteOnlyWriter", Holds::kOpenAndWritten, IO_OPEN_WRITE | IO_SHARE_ALL, Holds::kOpen, IO_SHARE_ALL,
     true},
    {"ShareReadOnlyAfterAWriteOnlyWriter", Holds::kOpenAndWritten, IO_OPEN_WRITE | IO_SHARE_ALL, Holds::kOpen,
     IO_SHARE_READ, false},
    {"ShareWriteOnlyAfterAWriteOnlyWriter", Holds::kOpenAndWritten, IO_OPEN_WRITE | IO_SHARE_ALL, Holds::kOpen,
     IO_SHARE_WRITE, true},
};

INSTANTIATE_TEST_SUITE_P(Cases, ShareModes, ::testing::ValuesIn(kShareCases),
                         CaseLabel());

// A child process that holds the file open, sharing nothing, until told to let go.
class ShareNothingHolder {
public:
    ShareNothingHolder(const IOFns& io, const std::string& path)
    {
        // The child reports over the first pipe whether it holds the file, and waits on the second
        // until the parent closes its end.
        int ready[2], release[2];
        if (pipe(ready) != 0 || pipe(release) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            close(ready[0]);
            // The child must give up its own copy of this write end; with that copy open, its read
            // below would never see the end of the pipe.
            close(release[1]);
            const StreamHandle handle = io.Open(path.c_str(), 0, 0, nullptr, IO_OPEN_READ | IO_SHARE_NONE);
            const char held = handle > 0 ? 'y' : 'n';
            char ignored = 0;
            if (write(ready[1], &held, 1) == 1) (void)!read(release[0], &ignored, 1);
            // _exit skips the exit handlers and the buffered output that the child copied from the
            // parent.
            _exit(handle > 0 && io.Close(handle) == 0 ? 0 : 1);
        }
        // With the parent's write end closed, a child that dies early, or a failed fork, ends the
        // read below with no bytes and holding() stays false.
        close(ready[1]);
        close(release[0]);
        release_ = release[1];
        char held = 0;
        // Waits for the child's answer, so the test goes on only after the open has been tried.
        holding_ = read(ready[0], &held, 1) == 1 && held == 'y';
        close(ready[0]);
    }
    ~ShareNothingHolder() { LetGo(); }

    bool holding() const { return holding_; }
    // Ends the child; true when it held and closed its stream cleanly.
    bool LetGo()
    {
        if (pid_ <= 0) return false;
        // Closing the pipe is the signal that ends the child's read, so it has to come before
        // waitpid, which would otherwise wait forever.
        close(release_);
        int status = 0;
        waitpid(pid_, &status, 0);
        // Makes a second call, such as the destructor's after an explicit LetGo, return at once
        // without closing or waiting again.
        pid_ = -1;
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

private:
    pid_t pid_ = -1;
    int release_ = -1;
    bool holding_ = false;
};

TEST_F(LocalStreams, AHolderInAnotherProcessThatSharesNothingKeepsEveryoneOut)
{
    const std::string path = MakeFile("held.pda", "held content");
    ShareNothingHolder holder(io, path);
    ASSERT_TRUE(holder.holding());
    EXPECT_EQ(Create(path), ERR_CREATE_FAILED); // a sharing violation has no status of its own
    EXPECT_EQ(Open(path, IO_OPEN_READ), ERR_OPEN_FAILED);
    EXPECT_EQ(io.Delete(path.c_str(), 0), ERR_DELETE_FAILED);
    // Read without the streams, so the holder does not get in the way; the content shows that the
    // refused Create did not empty the file.
    EXPECT_EQ(FileContent(path), "held content");
    // LetGo returns after the child has exited, so its stream is gone before the file is opened
    // again.
    EXPECT_TRUE(holder.LetGo());
    const StreamHandle handle = Open(path, IO_OPEN_READ);
    EXPECT_GT(handle, 0);
    io.Close(handle);
}

} // namespace
