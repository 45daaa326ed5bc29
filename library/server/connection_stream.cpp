#include "connection_stream.h"

#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace lumpda::server {

namespace {

// The least rate at which a client must take an answer, after the timeout's
// grace, counting only the time the server waits for it (not the time the
// answer takes to make): a large image reaches a slow link, a trickle is dropped.
constexpr uint64_t kLeastBytesPerSecond = 64 * 1024;

using Milliseconds = std::chrono::milliseconds;

void Address(const sockaddr_storage& address, socklen_t length, std::string& ip, int& port)
{
    char host[NI_MAXHOST], service[NI_MAXSERV];
    if (getnameinfo(reinterpret_cast<const sockaddr*>(&address), length, host, sizeof host, service, sizeof service,
                    NI_NUMERICHOST | NI_NUMERICSERV) != 0)
        return;
    ip = host;
    port = std::atoi(service);
}

// A receive or send without waiting, again when a signal cut it short.
template <typename Call>
ssize_t Transfer(const Call& call)
{
    ssize_t moved;
    do moved = call(MSG_DONTWAIT);
    while (moved < 0 && errno == EINTR);
    return moved;
}

} // namespace

ConnectionStream::ConnectionStream(int fd, Stopping stopping, std::chrono::seconds timeout)
    : fd_(fd), stopping_(stopping), timeout_(timeout)
{
}

bool ConnectionStream::AwaitRequest(Milliseconds wait)
{
    if (begin_ == end_ && !WaitFor(POLLIN, Clock::now() + wait, stopping_.drainFd)) return false;
    requestDeadline_ = Clock::now() + timeout_;
    answering_ = false;
    return true;
}

bool ConnectionStream::WaitFor(short events, Clock::time_point deadline, int endFd) const
{
    for (;;) {
        const auto left = std::chrono::duration_cast<Milliseconds>(deadline - Clock::now()).count();
        if (left < 0) return false;
        pollfd watched[2] = {{fd_, events, 0}, {endFd, POLLIN, 0}};
        const int ready = poll(watched, 2, static_cast<int>(std::min<long long>(left + 1, 1 << 30)));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0 || watched[1].revents) return false;
        return watched[0].revents != 0; // ready, or an error or hang-up that the next call reports
    }
}

bool ConnectionStream::AwaitClient() const
{
    const auto allowance = Clock::duration(timeout_) + Milliseconds(answered_ * 1000 / kLeastBytesPerSecond);
    if (waited_ >= allowance) return false;
    const auto start = Clock::now();
    const bool ready = WaitFor(POLLOUT, start + std::min(allowance - waited_, Clock::duration(timeout_)), stopping_.stopFd);
    waited_ += Clock::now() - start;
    return ready;
}

bool ConnectionStream::is_readable() const { return begin_ < end_ || WaitFor(POLLIN, requestDeadline_, stopping_.stopFd); }

bool ConnectionStream::is_writable() const { return AwaitClient(); }

ssize_t ConnectionStream::read(char* ptr, size_t size)
{
    if (begin_ == end_) {
        // Bytes that are there are taken without a wait, but not past the
        // deadline: a client that trickles always has a byte there.
        if (Clock::now() > requestDeadline_) return -1;
        const auto receive = [&](int flags) { return recv(fd_, buffer_, sizeof buffer_, flags); };
        ssize_t got;
        while ((got = Transfer(receive)) < 0 && errno == EAGAIN)
            if (!WaitFor(POLLIN, requestDeadline_, stopping_.stopFd)) return -1;
        if (got <= 0) return got;
        begin_ = 0;
        end_ = static_cast<size_t>(got);
    }
    const size_t taken = std::min(size, end_ - begin_);
    std::memcpy(ptr, buffer_ + begin_, taken);
    begin_ += taken;
    return static_cast<ssize_t>(taken);
}

ssize_t ConnectionStream::write(const char* ptr, size_t size)
{
    if (!answering_) {
        answering_ = true;
        answered_ = 0;
        waited_ = {};
    }
    const auto sendBytes = [&](int flags) { return send(fd_, ptr, size, flags | MSG_NOSIGNAL); };
    ssize_t sent;
    while ((sent = Transfer(sendBytes)) < 0 && errno == EAGAIN)
        if (!AwaitClient()) return -1;
    if (sent > 0) answered_ += static_cast<uint64_t>(sent);
    return sent;
}

void ConnectionStream::get_remote_ip_and_port(std::string& ip, int& port) const
{
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (getpeername(fd_, reinterpret_cast<sockaddr*>(&address), &length) == 0) Address(address, length, ip, port);
}

void ConnectionStream::get_local_ip_and_port(std::string& ip, int& port) const
{
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) == 0) Address(address, length, ip, port);
}

} // namespace lumpda::server
