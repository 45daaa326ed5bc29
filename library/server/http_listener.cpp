#include "http_listener.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <string_view>

#include "connection_stream.h"

namespace lumpda::server {

namespace {

constexpr std::chrono::milliseconds kNoDescriptorPause{10};

// The answer to a connection beyond those that may wait, sent without waiting.
constexpr std::string_view kBusyText = "the server is busy: ask again in a moment\n";

void SendBusyAndClose(int fd)
{
    static const std::string busy = "HTTP/1.1 503 Service Unavailable\r\n"
                                    "Content-Type: text/plain; charset=utf-8\r\n"
                                    "Content-Length: " + std::to_string(kBusyText.size()) + "\r\n"
                                    "Retry-After: 1\r\n"
                                    "Connection: close\r\n\r\n" + std::string(kBusyText);
    (void)send(fd, busy.data(), busy.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    shutdown(fd, SHUT_WR);
    // What the client sent already, read so that the close does not reset
    // the connection before the client reads the answer.
    char unread[4096];
    while (recv(fd, unread, sizeof unread, MSG_DONTWAIT) > 0) {
    }
    close(fd);
}

} // namespace

HttpListener::HttpListener(const ConnectionLimits& limits)
    : limits_(limits), drainFd_(eventfd(0, EFD_CLOEXEC)), stopFd_(eventfd(0, EFD_CLOEXEC))
{
}

HttpListener::~HttpListener()
{
    if (listenFd_ >= 0) close(listenFd_);
    if (drainFd_ >= 0) close(drainFd_);
    if (stopFd_ >= 0) close(stopFd_);
}

int HttpListener::Listen(const std::string& address, int port)
{
    if (drainFd_ < 0 || stopFd_ < 0) return -1;
    const int bound = port == 0 ? bind_to_any_port(address) : (bind_to_port(address, port) ? port : -1);
    if (bound < 0) return -1;
    // The socket is served here, not by the library's own loop, and may hold
    // as many connections not yet accepted as the system allows. The library
    // keeps it too until the grace after Stop ends: an answer made as it is
    // sent (a content provider) goes on only while the library sees it listening.
    listenFd_ = svr_sock_.load();
    ::listen(listenFd_, SOMAXCONN);
    return bound;
}

void HttpListener::Serve()
{
    std::vector<std::thread> workers;
    for (int n = 0; n < std::max(1, limits_.workers); ++n) workers.emplace_back([this] { Work(); });
    for (;;) {
        pollfd watched[2] = {{listenFd_, POLLIN, 0}, {drainFd_, POLLIN, 0}};
        if (poll(watched, 2, -1) < 0 && errno != EINTR) break;
        if (watched[1].revents) break;
        if (!watched[0].revents) continue;
        const int fd = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            // The client went; or no descriptor is free, and the connection
            // waits to be accepted until one is, without a busy loop.
            if (errno == EMFILE || errno == ENFILE) std::this_thread::sleep_for(kNoDescriptorPause);
            continue;
        }
        // An answer's head and body go out in separate writes: not held back
        // for the client's delayed acknowledgement of the head.
        const int on = 1;
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        if (!Admit(fd)) SendBusyAndClose(fd);
    }
    Drain();
    for (std::thread& worker : workers) worker.join();
    svr_sock_ = INVALID_SOCKET;
}

void HttpListener::Stop(std::chrono::milliseconds grace)
{
    {
        std::lock_guard lock(mutex_);
        draining_ = true;
        grace_ = grace;
    }
    arrived_.notify_all();
    const uint64_t one = 1;
    (void)::write(drainFd_, &one, sizeof one);
}

void HttpListener::Drain()
{
    std::unique_lock lock(mutex_);
    draining_ = true;
    for (int fd : waiting_) close(fd);
    pending_ -= static_cast<int>(waiting_.size());
    waiting_.clear();
    arrived_.notify_all();
    if (finished_.wait_for(lock, grace_, [this] { return pending_ == 0; })) return;
    svr_sock_ = INVALID_SOCKET; // answers made as they are sent end too
    const uint64_t one = 1;
    (void)::write(stopFd_, &one, sizeof one);
}

bool HttpListener::Admit(int fd)
{
    {
        std::lock_guard lock(mutex_);
        if (pending_ >= std::max(1, limits_.workers) + std::max(0, limits_.waiting)) return false;
        waiting_.push_back(fd);
        ++pending_;
    }
    arrived_.notify_one();
    return true;
}

bool HttpListener::OthersWaiting()
{
    std::lock_guard lock(mutex_);
    return !waiting_.empty();
}

bool HttpListener::Draining()
{
    std::lock_guard lock(mutex_);
    return draining_;
}

void HttpListener::Work()
{
    for (;;) {
        int fd;
        {
            std::unique_lock lock(mutex_);
            arrived_.wait(lock, [this] { return draining_ || !waiting_.empty(); });
            if (draining_) return;
            fd = waiting_.front();
            waiting_.pop_front();
        }
        ServeConnection(fd);
        close(fd);
        std::lock_guard lock(mutex_);
        --pending_;
        finished_.notify_all();
    }
}

void HttpListener::ServeConnection(int fd)
{
    ConnectionStream stream(fd, {drainFd_, stopFd_}, std::chrono::seconds(limits_.timeoutSeconds));
    auto wait = std::chrono::milliseconds(std::chrono::seconds(limits_.timeoutSeconds));
    for (int served = 0; served < limits_.keepAliveRequests; ++served) {
        if (!stream.AwaitRequest(wait)) return;
        const bool last = served + 1 == limits_.keepAliveRequests || OthersWaiting() || Draining();
        bool closed = false;
        if (!process_request(stream, last, closed, nullptr) || closed || last) return;
        wait = std::chrono::seconds(limits_.keepAliveSeconds);
    }
}

} // namespace lumpda::server
