// The baseline of the server benchmark: the files of a folder served as they
// are by the same HTTP library's mount point, on a free port of 127.0.0.1
// (printed as the first line), with as many workers as the archive server.
//   bench_static_files FOLDER
#include <httplib.h>
#include <sys/socket.h>

#include <cstdio>

namespace {

// As the archive server has them.
constexpr size_t kWorkers = 32;
constexpr size_t kKeepAliveRequests = 100;

// The library's server, its socket taking as many connections not yet
// accepted as the system allows, as the archive server's does (the
// library's own few make clients that connect at once wait a second).
class StaticServer : public httplib::Server {
public:
    int Listen()
    {
        const int port = bind_to_any_port("127.0.0.1");
        if (port >= 0) ::listen(svr_sock_, SOMAXCONN);
        return port;
    }
};

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: bench_static_files FOLDER\n");
        return 2;
    }
    StaticServer server;
    server.new_task_queue = [] { return new httplib::ThreadPool(kWorkers); };
    server.set_tcp_nodelay(true);
    server.set_keep_alive_max_count(kKeepAliveRequests);
    if (!server.set_mount_point("/", argv[1])) {
        std::fprintf(stderr, "bench_static_files: %s is no folder\n", argv[1]);
        return 1;
    }
    const int port = server.Listen();
    if (port < 0) return 1;
    std::printf("%d\n", port);
    std::fflush(stdout);
    return server.listen_after_bind() ? 0 : 1;
}
