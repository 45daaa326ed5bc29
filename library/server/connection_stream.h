// One client's connection as cpp-httplib reads and writes it, with the
// deadlines that keep a slow client from holding a worker: a request must
// come whole within its deadline, however it trickles, and an answer must
// be taken at a least rate, never stalling a whole timeout. When the server
// stops, the wait for a next request ends at once and every other wait when
// the answers' grace ends.
#pragma once

#include <httplib.h>

#include <chrono>
#include <string>

namespace lumpda::server {

class ConnectionStream : public httplib::Stream {
public:
    using Clock = std::chrono::steady_clock;

    // Descriptors that become readable when the server stops.
    struct Stopping {
        int drainFd; // once no more requests are taken
        int stopFd;  // once the answers being sent must end
    };

    // `fd` stays the caller's.
    ConnectionStream(int fd, Stopping stopping, std::chrono::seconds timeout);

    // Waits up to `wait` for the first byte of a request: false when none
    // comes (the client went, stayed silent, or the server stops). The
    // request then has the timeout to come whole, and its answer begins.
    bool AwaitRequest(std::chrono::milliseconds wait);

    bool is_readable() const override;
    bool is_writable() const override;
    ssize_t read(char* ptr, size_t size) override;
    ssize_t write(const char* ptr, size_t size) override;
    void get_remote_ip_and_port(std::string& ip, int& port) const override;
    void get_local_ip_and_port(std::string& ip, int& port) const override;
    socket_t socket() const override { return fd_; }

private:
    // Waits until the socket is ready for `events`, the deadline passes or
    // `endFd` becomes readable.
    bool WaitFor(short events, Clock::time_point deadline, int endFd) const;
    // Waits until the client can take more of the answer: false once it has
    // kept the server waiting a whole timeout at once, or in all longer than
    // the timeout and a second for each 64 KiB of the answer it has taken.
    bool AwaitClient() const;

    int fd_;
    Stopping stopping_;
    std::chrono::seconds timeout_;
    Clock::time_point requestDeadline_;
    bool answering_ = false;
    uint64_t answered_ = 0;                 // bytes of the answer sent
    mutable Clock::duration waited_ = {};   // waiting for the client to take them
    char buffer_[4096];
    size_t begin_ = 0, end_ = 0; // the bytes read and not yet taken
};

} // namespace lumpda::server
