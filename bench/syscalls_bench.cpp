// Stream calls per page write and page read, counted by a stream table wrapped
// around the default one. The figures are counts, not times: they show that a
// read costs a Read per 64 KiB of the document, a write a Write per page write
// call (or per 64 KiB of its chunks), and that seeks do not grow with the page.
#include <benchmark/benchmark.h>

#include <string>

#include "bench_folder.h"
#include "bench_main.h"
#include "counting_streams.h"
#include "driver_check.h"
#include "page_bytes.h"

namespace {
constexpr size_t KiB = 1024, MiB = 1024 * KiB;
constexpr size_t kLargestChunk = 2048;

const DriverHost countingHost(InstallCountingStreams);

// Chunks the driver writes for a page handed over hostBuffer bytes per call.
int64_t ChunksOf(size_t size, size_t hostBuffer)
{
    const size_t perCall = (hostBuffer + kLargestChunk - 1) / kLargestChunk;
    const size_t fullCalls = size / hostBuffer, rest = size % hostBuffer;
    return static_cast<int64_t>(fullCalls * perCall + (rest + kLargestChunk - 1) / kLargestChunk);
}

void Report(benchmark::State& state, int64_t chunks)
{
    const StreamCallCounts& counts = CountedStreamCalls();
    state.counters["chunks"] = static_cast<double>(chunks);
    state.counters["opens"] = static_cast<double>(counts.opens + counts.creates);
    state.counters["closes"] = static_cast<double>(counts.closes);
    state.counters["reads"] = static_cast<double>(counts.reads);
    state.counters["writes"] = static_cast<double>(counts.writes);
    state.counters["seeks"] = static_cast<double>(counts.seeks);
}

// One transfer, counted; the counts are those of that one page.
template <typename Transfer>
void CountOnce(benchmark::State& state, const std::string& fault, int64_t chunks, Transfer transfer)
{
    if (!fault.empty()) return state.SkipWithError(fault.c_str());
    for (auto _ : state) {
        CountedStreamCalls() = {};
        if (transfer() != 0) return state.SkipWithError("the transfer failed");
    }
    Report(state, chunks);
}
} // namespace

void RegisterBenchmarks()
{
    static const std::string fault = DriverFault(countingHost, BenchFolder().path());
    const std::vector<size_t> sizes = BenchShortMode() ? std::vector<size_t>{4 * KiB, 50 * KiB}
                                                       : std::vector<size_t>{4 * KiB, 50 * KiB, MiB, 64 * MiB};
    for (size_t size : sizes) {
        for (size_t hostBuffer : {size, kLargestChunk}) {
            const std::string path = BenchFolder().File("calls-" + std::to_string(size) + ".pda");
            const std::string suffix = std::to_string(size) + "/" + std::to_string(hostBuffer);
            const int64_t chunks = ChunksOf(size, hostBuffer);
            benchmark::RegisterBenchmark(("calls/write/" + suffix).c_str(), [=](benchmark::State& state) {
                const std::vector<uint8_t> page = MakePageBytes(size);
                CountOnce(state, fault, chunks,
                          [&] { return countingHost.WritePage(path.c_str(), page.data(), size, hostBuffer); });
            })->Iterations(1);
            // The page read is written first, with the same host buffer, so that it
            // holds the chunks the write case counted.
            benchmark::RegisterBenchmark(("calls/read/" + suffix).c_str(), [=](benchmark::State& state) {
                const std::vector<uint8_t> page = MakePageBytes(size);
                std::vector<uint8_t> buffer(hostBuffer);
                if (fault.empty()) countingHost.WritePage(path.c_str(), page.data(), size, hostBuffer);
                CountOnce(state, fault, chunks,
                          [&] { return countingHost.ReadPage(path.c_str(), buffer.data(), hostBuffer); });
            })->Iterations(1);
        }
    }
}
