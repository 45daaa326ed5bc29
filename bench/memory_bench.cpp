// Heap use of the driver, counted by a replaced malloc: the peak above the
// starting point for one open document and its page, by page size (it must not
// grow with the page: the engine streams), and what is still held after many
// open/close cycles (it must not grow at all); and for mem:// streams, what is
// still held once they are deleted or their module unloaded (nothing).
#include <benchmark/benchmark.h>

#include <dirent.h>
#include <dlfcn.h>

#include <filesystem>
#include <string>

#include "bench_folder.h"
#include "bench_main.h"
#include "driver_check.h"
#include "heap_counter.h"
#include "page_bytes.h"
#include "pda_host.h"
#include "bench_inputs.h"

namespace {
constexpr size_t KiB = 1024, MiB = 1024 * KiB;
constexpr size_t kHostBuffer = 64 * KiB;
// More cycles than the stream handle table lets freed slots rest (1024), so
// that the table has all the slots it will ever use for one stream at a time.
constexpr int kWarmUpCycles = 2000;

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
        if (WritePdaInput(path.c_str(), page.data(), size, kHostBuffer) != 0)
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
        if (WritePdaInput(path.c_str(), page.data(), page.size(), kHostBuffer) != 0)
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
// Deletes a stream through the stream table of a new instance, as a host does.
int32_t DeleteStream(const char* name)
{
    const IOFns io = PdaHost::DefaultTable();
    return io.Delete ? io.Delete(name, 0) : -1;
}

// What a document written to a mem:// name holds in the heap, and what is
// still held once it has been deleted, over the cycles (it must be nothing).
void RegisterMemDeletes(int cycles, const std::string& fault)
{
    benchmark::RegisterBenchmark(("heap/mem-delete/" + std::to_string(cycles)).c_str(), [=](benchmark::State& state) {
        if (!fault.empty()) return state.SkipWithError(fault.c_str());
        constexpr char kName[] = "mem://bench/heap.pda";
        const std::vector<uint8_t> page = MakePageBytes(MiB);
        // The first round loads the module and fills the process-wide caches.
        if (host.WritePage(kName, page.data(), page.size(), kHostBuffer) != 0 || DeleteStream(kName) != 0)
            return state.SkipWithError("cannot write and delete a mem:// document");
        const int64_t heapBefore = CurrentHeap().inUse;
        int64_t stored = 0;
        for (auto _ : state) {
            for (int i = 0; i < cycles; ++i) {
                if (host.WritePage(kName, page.data(), page.size(), kHostBuffer) != 0)
                    return state.SkipWithError("a write failed");
                stored = CurrentHeap().inUse - heapBefore;
                if (DeleteStream(kName) != 0) return state.SkipWithError("a delete failed");
            }
        }
        const int64_t growth = CurrentHeap().inUse - heapBefore; // before the counters take their share
        state.counters["stored_bytes"] = static_cast<double>(stored);
        state.counters["heap_growth_bytes"] = static_cast<double>(growth);
    })->Iterations(1)->Unit(benchmark::kMillisecond);
}

// A copy of the memory module that only these cases load: the driver holds
// the real one, which would never be unloaded.
const std::string& ModuleCopy()
{
    static const std::string copy = BenchFolder().File("libroradad-copy.so");
    return copy;
}

// Heap still held after the module copy has been loaded, given two streams
// of the size, left open and never deleted, and unloaded again.
int64_t HeldAfterModuleUnload(size_t size)
{
    const std::vector<uint8_t> bytes = MakePageBytes(size);
    const int64_t before = CurrentHeap().inUse;
    void* module = dlopen(ModuleCopy().c_str(), RTLD_NOW | RTLD_LOCAL);
    const auto entry = module ? reinterpret_cast<RIOGetIOFuncsFn>(dlsym(module, "RIOGetIOFuncs")) : nullptr;
    if (!entry) return -1;
    const IOFns& io = *entry();
    for (const char* name : {"mem://bench/kept-1", "mem://bench/kept-2"}) {
        const StreamHandle handle = io.Create(name, 0, 0, nullptr, 0);
        if (handle <= 0 || io.Write(handle, bytes.data(), static_cast<uint32_t>(size)) != 0) return -1;
    }
    dlclose(module);
    return CurrentHeap().inUse - before;
}

// What the module still holds after an unload with 2 MiB stored, against an
// unload with empty streams (the loader's own share).
void RegisterMemUnload(const std::string& fault)
{
    benchmark::RegisterBenchmark("heap/mem-unload", [=](benchmark::State& state) {
        if (!fault.empty()) return state.SkipWithError(fault.c_str());
        std::error_code failed;
        std::filesystem::copy_file(RORADAD_PATH, ModuleCopy(), std::filesystem::copy_options::overwrite_existing,
                                   failed);
        if (failed) return state.SkipWithError("cannot copy the memory module");
        HeldAfterModuleUnload(0); // the loader keeps some of what the first load made
        int64_t baseline = 0, held = 0;
        for (auto _ : state) {
            baseline = HeldAfterModuleUnload(0);
            held = HeldAfterModuleUnload(MiB);
        }
        if (baseline < 0 || held < 0) return state.SkipWithError("the memory module failed");
        state.counters["held_baseline_bytes"] = static_cast<double>(baseline);
        state.counters["held_bytes"] = static_cast<double>(held);
    })->Iterations(1);
}
} // namespace

void RegisterBenchmarks()
{
    static const std::string fault = DriverFault(host, BenchFolder().path());
    const std::vector<size_t> sizes = BenchShortMode() ? std::vector<size_t>{4 * KiB, 50 * KiB}
                                                       : std::vector<size_t>{4 * KiB, 50 * KiB, MiB, 64 * MiB};
    for (size_t size : sizes) RegisterPeaks(size, fault);
    RegisterCycles(BenchShortMode() ? 1000 : 100000, fault);
    RegisterMemDeletes(BenchShortMode() ? 10 : 1000, fault);
    RegisterMemUnload(fault);
}
