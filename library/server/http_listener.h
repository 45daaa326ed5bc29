// The connections of the HTTP server, held to bounds so that slow or many
// clients cannot keep others waiting: a fixed set of workers serves them
// (cpp-httplib parses each request, routes it and writes the answer), a
// bounded number wait for a worker and any more are answered 503 at once,
// a request must come whole within a deadline (not a pause between bytes
// but all of it), an answer must be taken at a least rate, and a connection
// kept alive gives up its worker after its answer when others are waiting.
#pragma once

#include <httplib.h>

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
    // Serves connections until Stop (from another thread), then ends those open.
    void Serve();
    void Stop();

private:
    void Work();
    void ServeConnection(int fd);
    // Takes the connection to be served; false when too many already wait.
    bool Admit(int fd);
    bool OthersWaiting();

    const ConnectionLimits limits_;
    int listenFd_ = -1;
    int stopFd_ = -1; // an eventfd, readable once Stop is called

    std::mutex mutex_;
    std::condition_variable arrived_;
    std::deque<int> waiting_;
    int pending_ = 0; // connections waiting or being served
    bool stopping_ = false;
};

} // namespace lumpda::server
