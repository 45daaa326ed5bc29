// Reads and writes that the system splits into pieces or interrupts with a
// signal still move every byte asked for: only the end of the data (or a full
// disk) makes a transfer short. A pipe, opened by its /proc name, is a file
// whose transfers the kernel splits as the other end goes.
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "local_streams_fixture.h"

namespace {

void Ignore(int) {}

// A SIGUSR1 handler installed without SA_RESTART, so that a signal breaks a
// blocked read or write off with EINTR (or a partial count).
class InterruptingSignal {
public:
    InterruptingSignal()
    {
        struct sigaction action{};
        action.sa_handler = Ignore;
        sigemptyset(&action.sa_mask);
        action.sa_flags = 0;
        sigaction(SIGUSR1, &action, &saved_);
    }
    ~InterruptingSignal() { sigaction(SIGUSR1, &saved_, nullptr); }

private:
    struct sigaction saved_{};
};

class Pipe {
public:
    Pipe() { ok_ = pipe(fds_) == 0; }
    ~Pipe()
    {
        CloseReader();
        CloseWriter();
    }
    bool ok() const { return ok_; }
    std::string ReaderName() const { return "/proc/self/fd/" + std::to_string(fds_[0]); }
    std::string WriterName() const { return "/proc/self/fd/" + std::to_string(fds_[1]); }
    int reader() const { return fds_[0]; }
    int writer() const { return fds_[1]; }
    void CloseReader() { CloseEnd(0); }
    void CloseWriter() { CloseEnd(1); }

private:
    void CloseEnd(int end)
    {
        if (fds_[end] >= 0) close(fds_[end]);
        fds_[end] = -1;
    }
    int fds_[2] = {-1, -1};
    bool ok_ = false;
};

void Pause() { std::this_thread::sleep_for(std::chrono::milliseconds(20)); }

TEST_F(LocalStreams, AReadGathersPiecesAndSurvivesSignals)
{
    InterruptingSignal signal;
    Pipe pipe;
    ASSERT_TRUE(pipe.ok());
    const StreamHandle handle = Open(pipe.ReaderName(), IO_OPEN_READ);
    ASSERT_GT(handle, 0);
    const pthread_t reader = pthread_self();
    std::thread feeder([&] {
        for (const char* piece : {"012", "3456", "789"}) {
            Pause();
            pthread_kill(reader, SIGUSR1); // lands in the blocked read
            Pause();
            ASSERT_EQ(write(pipe.writer(), piece, std::char_traits<char>::length(piece)),
                      static_cast<ssize_t>(std::char_traits<char>::length(piece)));
        }
        Pause();
        pipe.CloseWriter();
    });
    EXPECT_EQ(Read(handle, 10), "0123456789");
    EXPECT_EQ(Read(handle, 10), ""); // the writer is gone: the end of the data
    feeder.join();
    EXPECT_EQ(io.Close(handle), 0);
}

TEST_F(LocalStreams, AWriteDeliversEveryByteThroughPiecesAndSignals)
{
    InterruptingSignal signal;
    Pipe pipe;
    ASSERT_TRUE(pipe.ok());
    const StreamHandle handle = Create(pipe.WriterName());
    ASSERT_GT(handle, 0);
    // Far more than a pipe holds, so that the write blocks again and again.
    std::string bytes(1 << 20, '\0');
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7 % 251);
    const pthread_t writer = pthread_self();
    std::string received;
    std::thread drain([&] {
        std::vector<char> piece(4096);
        for (int round = 0;; ++round) {
            // The first signal cuts the blocked write short; a second one, while
            // the pipe is still full, breaks the next write off before any byte.
            for (int i = 0; i < (round < 4 ? 2 : 1); ++i) {
                pthread_kill(writer, SIGUSR1);
                if (round < 4) Pause();
            }
            const ssize_t n = read(pipe.reader(), piece.data(), piece.size());
            if (n <= 0) break;
            received.append(piece.data(), static_cast<size_t>(n));
            if (received.size() == bytes.size()) break;
        }
    });
    EXPECT_EQ(Write(handle, bytes), 0);
    // Both write ends closed, the drain sees the end of the data whatever came.
    EXPECT_EQ(io.Close(handle), 0);
    pipe.CloseWriter();
    drain.join();
    EXPECT_TRUE(received == bytes) << "received " << received.size() << " of " << bytes.size() << " bytes";
}

} // namespace
