// The client side of the server benchmark: reads paths, one a line, from
// standard input and asks for each once, CLIENTS connections at once (each
// kept alive, taking the next path not yet asked for), then prints one line
// of JSON: the seconds from the first request to the last answer, the
// requests, the bytes of the answers and the answers other than 200.
//   bench_serve_client HOST PORT CLIENTS < paths
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: bench_serve_client HOST PORT CLIENTS < paths\n");
        return 2;
    }
    const std::string host = argv[1];
    const int port = std::stoi(argv[2]);
    const int clients = std::stoi(argv[3]);
    std::vector<std::string> paths;
    for (std::string line; std::getline(std::cin, line);)
        if (!line.empty()) paths.push_back(line);

    std::atomic<size_t> next{0};
    std::atomic<uint64_t> bytes{0};
    std::atomic<uint64_t> failures{0};
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::thread> threads;
    for (int n = 0; n < clients; ++n)
        threads.emplace_back([&] {
            httplib::Client client(host, port);
            client.set_keep_alive(true);
            client.set_tcp_nodelay(true);
            client.set_read_timeout(60, 0);
            for (size_t i; (i = next++) < paths.size();) {
                const httplib::Result answer = client.Get(paths[i]);
                if (!answer || answer->status != 200) {
                    ++failures;
                    continue;
                }
                bytes += answer->body.size();
            }
        });
    for (std::thread& thread : threads) thread.join();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("{\"seconds\": %.6f, \"requests\": %zu, \"bytes\": %llu, \"failures\": %llu}\n", seconds, paths.size(),
                static_cast<unsigned long long>(bytes.load()), static_cast<unsigned long long>(failures.load()));
    return failures == 0 ? 0 : 1;
}
