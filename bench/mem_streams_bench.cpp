// Page write and read through the driver on mem:// streams, served by the
// in-memory stream module, against the same transfers on local files.
#include <benchmark/benchmark.h>

#include <string>

#include "bench_folder.h"
#include "bench_main.h"
#include "driver_check.h"
#include "page_bytes.h"
#include "write_afresh.h"

namespace {
constexpr size_t KiB = 1024, MiB = 1024 * KiB;

// Lives as long as the program, so the registered lambdas use it without capturing it, long after
// registration has returned.
const DriverHost host;

// The transfer returns 0 for success; any other value ends the case before a throughput is set.
template <typename Transfer>
void Measure(benchmark::State& state, const std::string& fault, size_t size, Transfer transfer)
{
    if (!fault.empty()) return state.SkipWithError(fault.c_str());
    for (auto _ : state)
        if (transfer() != 0) return state.SkipWithError("the transfer failed");
    // Counts page bytes only: 10 iterations of a 65536-byte page give 655360, whatever the host
    // buffer.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
}

// A mem:// stream is emptied by the driver's create; a local file is removed first.
int WritePage(const std::string& name, bool local, const std::vector<uint8_t>& page, size_t hostBuffer)
{
    auto write = [&] { return host.WritePage(name.c_str(), page.data(), page.size(), hostBuffer); };
    return local ? WriteAfresh(name, write) : write();
}

void RegisterCases(const char* kind, const std::string& name, bool local, size_t size, size_t hostBuffer,
                   const std::string& fault)
{
    const std::string suffix = std::string(kind) + "/" + std::to_string(size) + "/" + std::to_string(hostBuffer);
    // The lambda runs after this function has returned, so it captures by value and holds its own
    // copies of name and fault.
    benchmark::RegisterBenchmark(("streams/write/" + suffix).c_str(), [=](benchmark::State& state) {
        // Built before the timed loop in Measure, so making the bytes is not counted.
        const std::vector<uint8_t> page = MakePageBytes(size);
        Measure(state, fault, size, [&] { return WritePage(name, local, page, hostBuffer); });
    })->UseRealTime();
    benchmark::RegisterBenchmark(("streams/read/" + suffix).c_str(), [=](benchmark::State& state) {
        const std::vector<uint8_t> page = MakePageBytes(size);
        std::vector<uint8_t> buffer(hostBuffer);
        // Writes the page untimed, so the read case does not depend on the write case having run.
        // With a fault set the write is left out, and Measure skips the case with the reason.
        if (fault.empty() && WritePage(name, local, page, hostBuffer) != 0)
            return state.SkipWithError("cannot write the page to read");
        Measure(state, fault, size, [&] { return host.ReadPage(name.c_str(), buffer.data(), hostBuffer); });
    })->UseRealTime();
}
} // namespace

void RegisterBenchmarks()
{
    static const std::string fault = DriverFault(host, BenchFolder().path());
    const std::vector<size_t> sizes = BenchShortMode() ? std::vector<size_t>{64 * KiB}
                                                       : std::vector<size_t>{64 * KiB, MiB, 64 * MiB};
    for (size_t size : sizes) {
        for (size_t hostBuffer : {size_t{2048}, 64 * KiB}) {
            // Both sizes are in the name, as in page-65536-2048.pda, so cases of different sizes
            // never share a stream; the write and read cases of one pair do.
            const std::string stem = "page-" + std::to_string(size) + "-" + std::to_string(hostBuffer) + ".pda";
            RegisterCases("mem", "mem://bench/" + stem, false, size, hostBuffer, fault);
            RegisterCases("local", BenchFolder().File(stem), true, size, hostBuffer, fault);
        }
    }
}
