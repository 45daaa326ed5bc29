// Heap use of the driver, counted by a replaced malloc: the peak above the
// starting point for one open document and its page, by page size (it must not
// grow with the page: the engine streams), and what is still held after many
// open/close cycles (it must not grow at all).
#include <benchmark/benchmark.h>

#include <dirent.h>

#include <string>

#include "bench_folder.h"
#include "bench_main.h"
#include "driver_check.h"
#include "heap_counter.h"
#include "page_bytes.h"
#include "syscall_floor.h"

namespace {
constexpr size_t KiB = 1024, MiB = 1024 * KiB;
constexpr size_t kHostBuffer = 64 * KiB;
constexpr int kWarmUpCycles = 1000;

const DriverHost host;

// File descriptors the process holds: a stream the driver forgets shows here.
int64_t OpenDescriptors()
{
    int64_t count = 0;
    if (DIR* folder = opendir("/proc/self/fd")) {
        while (readdir(folder)) ++count;
        closedir(folder);
    }
    return count;
}

// The heap peak of one run of transfer above what was in use before it.
template <typename Transfer>
void MeasurePeak(benchmark::State& state, const std::string& fault, Transfer transfer)
{
    if (!fault.empty()) return state.SkipWithError(fault.c_str());
    int64_t peakAbove = 0;
    for (auto _ : state) {
        ResetHeapPeak();
        const int64_t before = CurrentHeap().inUse;
        if (transfer() != 0) return state.SkipWithError("the transfer failed");
        peakAbove = CurrentHeap().peak - before;
    }
    state.counters["peak_heap_bytes"] = static_cast<double>(peakAbove);
}

void RegisterPeaks(size_t size, const std::string& fault)
{
    // One name for every size: the name's length shows in the heap too.
    const std::string path = BenchFolder().File("memory.pda");
    benchmark::RegisterBenchmark(("heap/write/" + std::to_string(size)).c_str(), [=](benchmark::State& state) {
        const std::vector<uint8_t> page = MakePageBytes(size);
        MeasurePeak(state, fault, [&] { return host.WritePage(path.c_str(), page.data(), size, kHostBuffer); });
    })->Iterations(1);
    benchmark::RegisterBenchmark(("heap/read/" + std::to_string(size)).c_str(), [=](benchmark::State& state) {
        const std::vector<uint8_t> page = MakePageBytes(size);
        std::vector<uint8_t> buffer(kHostBuffer);
        if (FloorWritePage(path.c_str(), page.data(), size, kHostBuffer) != 0)
            return state.SkipWithError("cannot write the page to read");
        MeasurePeak(state, fault, [&] { return host.ReadPage(path.c_str(), buffer.data(), kHostBuffer); });
    })->Iterations(1);
}

// Heap bytes and descriptors still held after the cycles, against what was
// held after a warm-up (which fills the process-wide caches once).
void RegisterCycles(int cycles, const std::string& fault)
{
    benchmark::RegisterBenchmark(("heap/cycles/" + std::to_string(cycles)).c_str(), [=](benchmark::State& state) {
        if (!fault.empty()) return state.SkipWithError(fault.c_str());
        const std::string path = BenchFolder().File("cycles.pda");
        const std::vector<uint8_t> page = MakePageBytes(kTypicalFaxPageBytes);
        if (FloorWritePage(path.c_str(), page.data(), page.size(), kHostBuffer) != 0)
            return state.SkipWithError("cannot write the document");
        for (int i = 0; i < kWarmUpCycles; ++i) host.OpenAndClose(path.c_str());
        const int64_t heapBefore = CurrentHeap().inUse, descriptorsBefore = OpenDescriptors();
        for (auto _ : state) {
            for (int i = 0; i < cycles; ++i)
                if (host.OpenAndClose(path.c_str()) != 0) return state.SkipWithError("a cycle failed");
        }
        state.counters["heap_growth_bytes"] = static_cast<double>(CurrentHeap().inUse - heapBefore);
        state.counters["descriptor_growth"] = static_cast<double>(OpenDescriptors() - descriptorsBefore);
    })->Iterations(1)->Unit(benchmark::kMillisecond);
}
} // namespace

void RegisterBenchmarks()
{
    static const std::string fault = DriverFault(host, BenchFolder().path());
    const std::vector<size_t> sizes = BenchShortMode() ? std::vector<size_t>{4 * KiB, 64 * KiB}
                                                       : std::vector<size_t>{4 * KiB, 64 * KiB, MiB, 64 * MiB};
    for (size_t size : sizes) RegisterPeaks(size, fault);
    RegisterCycles(BenchShortMode() ? 1000 : 100000, fault);
}
