// The connections of the HTTP server, held to bounds so that slow or many
// clients cannot keep others waiting: a fixed set of workers serves them
// (cpp-httplib parses each request, routes it and writes the answer), a
// bounded number wait for a worker and any more are answered 503 at once,
// a request must come whole within a deadline (not a pause between bytes
// but all of it), an answer must be taken at a least rate, and a connection
// kept alive gives up its worker after its answer when others are waiting.
#pragma once

#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace lumpda::server {

struct ConnectionLimits {
    int workers = 32;         // connections served at once
    int waiting = 64;         // connections waiting for a worker, beyond which 503
    int timeoutSeconds = 5;   // to send a whole request, or to take a part of an answer
    int keepAliveSeconds = 2; // between requests on a connection
    int keepAliveRequests = 100;
};

class HttpListener : public httplib::Server {
public:
    explicit HttpListener(const ConnectionLimits& limits);
    ~HttpListener() override;

    // Listens on the address and port (0: a free one): the port, or -1 with errno set.
    int Listen(const std::string& address, int port);
    // Serves connections until Stop (from another thread).
    void Serve();
    // Stops taking connections and requests: the answers being sent have
    // `grace` to finish, then every connection still open ends.
    void Stop(std::chrono::milliseconds grace);

private:
    void Work();
    void ServeConnection(int fd);
    // Takes the connection to be served; false when too many already wait.
    bool Admit(int fd);
    bool OthersWaiting();
    bool Draining();
    // After Stop: the connections not yet served closed, those being served
    // given until the grace ends.
    void Drain();

    const ConnectionLimits limits_;
    int listenFd_ = -1;
    int drainFd_ = -1; // an eventfd, readable once Stop is called
    int stopFd_ = -1;  // an eventfd, readable once the grace has ended
    std::chrono::milliseconds grace_{0};

    std::mutex mutex_;
    std::condition_variable arrived_;
    std::condition_variable finished_; // a connection served to its end
    std::deque<int> waiting_;
    int pending_ = 0; // connections waiting or being served
    bool draining_ = false; // Stop called: no more connections or requests taken
};

} // namespace lumpda::server
