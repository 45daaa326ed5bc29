// Page read through the driver by http: URL from a server on 127.0.0.1, with
// the document already in the cache and fresh (opened without network
// traffic), in the cache but stale (each open asks the server, which answers
// 304), and with the cache emptied before each read (downloaded during the
// open), against the same file read by its local path.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>

#include "bench_folder.h"
#include "bench_main.h"
#include "driver_check.h"
#include "page_bytes.h"
#include "bench_inputs.h"
#include "test_server.h"

namespace {
constexpr size_t KiB = 1024, MiB = 1024 * KiB;
constexpr size_t kHostBuffer = 64 * KiB;

const DriverHost host;

std::string ServedFolder() { return BenchFolder().File("served"); }
std::string CacheHome() { return BenchFolder().File("cache-home"); }

// A private cache, and no proxy between the driver and the server.
void IsolateDownloads()
{
    setenv("XDG_CACHE_HOME", CacheHome().c_str(), 1);
    for (const char* proxy : {"http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY"}) unsetenv(proxy);
}

void EmptyCache()
{
    std::error_code ignored;
    std::filesystem::remove_all(CacheHome(), ignored);
}

// The server, or why there is none.
struct Server {
    std::unique_ptr<TestServer> server;
    std::string fault;
};

Server StartServer()
{
    Server started;
    try {
        started.server = std::make_unique<TestServer>("http", std::vector<std::string>{ServedFolder()});
    } catch (const std::exception& failure) {
        started.fault = failure.what();
    }
    return started;
}

template <typename Prepare>
void MeasureReads(benchmark::State& state, const std::string& fault, const std::string& name, size_t size,
                  Prepare prepare)
{
    if (!fault.empty()) return state.SkipWithError(fault.c_str());
    std::vector<uint8_t> buffer(kHostBuffer);
    auto read = [&] { return host.ReadPage(name.c_str(), buffer.data(), kHostBuffer) == 0; };
    // Untimed: loads the internet library and fills the cache once.
    if (!read()) return state.SkipWithError("the page read failed");
    for (auto _ : state) {
        state.PauseTiming();
        prepare();
        state.ResumeTiming();
        if (!read()) return state.SkipWithError("the page read failed");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
}

// The served page, last modified long ago (its copy stays fresh for a day, a
// tenth of the time since) or just now (its copy is never fresh).
bool WriteServedPage(const std::string& path, const std::vector<uint8_t>& page, bool old)
{
    constexpr time_t kLongAgo = 10 * 24 * 60 * 60;
    if (WritePdaInput(path.c_str(), page.data(), page.size(), kHostBuffer) != 0) return false;
    if (!old) return true;
    const time_t modified = std::time(nullptr) - kLongAgo;
    const timespec times[2] = {{modified, 0}, {modified, 0}};
    return utimensat(AT_FDCWD, path.c_str(), times, 0) == 0;
}

void RegisterSize(const Server& served, size_t size, const std::string& driverFault)
{
    const std::string file = "page-" + std::to_string(size) + ".pda";
    const std::string recentFile = "recent-" + file;
    const std::string local = ServedFolder() + "/" + file;
    const std::string url = served.server ? served.server->Url("http", file) : std::string();
    const std::string recentUrl = served.server ? served.server->Url("http", recentFile) : std::string();
    const std::vector<uint8_t> page = MakePageBytes(size);
    const bool written =
        WriteServedPage(local, page, true) && WriteServedPage(ServedFolder() + "/" + recentFile, page, false);
    const std::string fault = !driverFault.empty() ? driverFault
                              : !written           ? "cannot write the served page"
                                                   : served.fault;
    const std::string suffix = std::to_string(size);
    benchmark::RegisterBenchmark(("urls/read/local/" + suffix).c_str(), [=](benchmark::State& state) {
        MeasureReads(state, driverFault, local, size, [] {});
    })->UseRealTime();
    benchmark::RegisterBenchmark(("urls/read/http-cached/" + suffix).c_str(), [=](benchmark::State& state) {
        MeasureReads(state, fault, url, size, [] {});
    })->UseRealTime();
    benchmark::RegisterBenchmark(("urls/read/http-revalidated/" + suffix).c_str(), [=](benchmark::State& state) {
        MeasureReads(state, fault, recentUrl, size, [] {});
    })->UseRealTime();
    benchmark::RegisterBenchmark(("urls/read/http-download/" + suffix).c_str(), [=](benchmark::State& state) {
        MeasureReads(state, fault, url, size, EmptyCache);
    })->UseRealTime();
}
} // namespace

void RegisterBenchmarks()
{
    IsolateDownloads();
    mkdir(ServedFolder().c_str(), 0755);
    static const std::string driverFault = DriverFault(host, BenchFolder().path());
    static const Server served = StartServer();
    const std::vector<size_t> sizes = BenchShortMode() ? std::vector<size_t>{64 * KiB}
                                                       : std::vector<size_t>{64 * KiB, MiB, 16 * MiB};
    for (size_t size : sizes) RegisterSize(served, size, driverFault);
}
