// A server of tests/internet_streams/test_server.py on 127.0.0.1, started by
// the test and stopped when it ends (the server also stops by itself when the
// test process goes away, or after a fixed lifetime).
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

class TestServer {
public:
    // mode and arguments as test_server.py takes them: "http", {root}.
    TestServer(const std::string& mode, const std::vector<std::string>& arguments);
    ~TestServer();
    TestServer(const TestServer&) = delete;
    TestServer& operator=(const TestServer&) = delete;

    int port() const { return port_; }
    // "http://127.0.0.1:port/" with the scheme given.
    std::string Url(const std::string& scheme, const std::string& path) const;
    void Stop();

private:
    pid_t pid_ = -1;
    int input_ = -1; // the server's input; closing it stops the server
    int port_ = 0;
};

// A port on 127.0.0.1 where nothing listens.
int UnusedPort();

// Writes a self-signed certificate for 127.0.0.1 and its key into folder.
void MakeCertificate(const std::string& folder, const std::string& certificate, const std::string& key);
