/*
 * Runs the Python test server as a child process joined to the test by two pipes. The constructor
 * spawns it and blocks until its first line of output gives the port, which Url then puts into
 * addresses. The open write end of the input pipe keeps the server running, and Stop closes it and
 * waits for the exit. Two free functions supply an unused port and a self-signed certificate.
 */
#include "test_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>

extern char** environ;

namespace {

constexpr const char* kPython = "/usr/bin/python3"; // Debian's, with its modules
const std::string kScript = std::string(LUM_SOURCE_DIR) + "/tests/internet_streams/test_server.py";

// The first line the server prints: its port.
int ReadPort(int fd)
{
    // A child that exits without printing gives end of file and an empty line, hence port 0, which
    // the constructor takes as a failed start.
    std::string line;
    char c = 0;
    while (read(fd, &c, 1) == 1 && c != '\n') line.push_back(c);
    return line.empty() ? 0 : std::atoi(line.c_str());
}

} // namespace

TestServer::TestServer(const std::string& mode, const std::vector<std::string>& arguments)
{
    // Close-on-exec, so that no later server holds this one's input open.
    int input[2], output[2];
    if (pipe2(input, O_CLOEXEC) != 0 || pipe2(output, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    std::vector<std::string> words = {kPython, kScript, mode};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    // argv points into the strings of words, which must not change or grow from here until the
    // spawn.
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, input[1]);
    posix_spawn_file_actions_addclose(&actions, output[0]);
    const int spawned = posix_spawn(&pid_, kPython, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(input[0]);
    // Has to come before ReadPort: while this process held a write end, a child that died early
    // would never bring end of file.
    close(output[1]);
    input_ = input[1];
    if (spawned != 0) pid_ = -1;
    port_ = spawned == 0 ? ReadPort(output[0]) : 0;
    close(output[0]);
    if (port_ == 0) {
        Stop();
        throw std::runtime_error("the " + mode + " test server did not start");
    }
}

TestServer::~TestServer() { Stop(); }

std::string TestServer::Url(const std::string& scheme, const std::string& path) const
{
    return scheme + "://127.0.0.1:" + std::to_string(port_) + "/" + path;
}

void TestServer::Stop()
{
    // Closing comes first, because the server exits on it and waitpid would otherwise block. The
    // -1 values let the destructor call Stop again after a test has.
    if (input_ >= 0) close(input_);
    input_ = -1;
    if (pid_ > 0) waitpid(pid_, nullptr, 0);
    pid_ = -1;
}

int UnusedPort()
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // The address has port 0, so the system picks a free one, which getsockname then reports.
    bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    close(fd); // nothing listens there now
    return ntohs(address.sin_port);
}

void MakeCertificate(const std::string& folder, const std::string& certificate, const std::string& key)
{
    const std::string command = "/usr/bin/openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1"
                                " -nodes -days 1 -subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1"
                                " -keyout '" + folder + "/" + key + "' -out '" + folder + "/" + certificate +
                                "' 2>/dev/null";
    if (std::system(command.c_str()) != 0) throw std::runtime_error("openssl could not make a certificate");
}
