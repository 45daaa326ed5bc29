// Page write and page read throughput through the entry table on local files,
// against (a) plain write(2)/read(2) in the format's pieces and (b) libtiff's
// raw strip of a Group 4 TIFF holding the same bytes. The pieces of (a) made
// through the default stream table show what the stream layer alone costs.
#include <benchmark/benchmark.h>

#include <functional>
#include <map>
#include <string>

#include "bench_folder.h"
#include "bench_main.h"
#include "driver_check.h"
#include "page_bytes.h"
#include "stream_table_floor.h"
#include "syscall_floor.h"
#include "tiff_raw.h"
#include "write_afresh.h"

namespace {
constexpr size_t KiB = 1024, MiB = 1024 * KiB;

const std::vector<uint8_t>& PageOfSize(size_t size)
{
    static std::map<size_t, std::vector<uint8_t>> pages;
    auto [entry, made] = pages.try_emplace(size);
    if (made) entry->second = MakePageBytes(size);
    return entry->second;
}

std::string FileName(const char* variant, size_t size, const char* extension)
{
    return BenchFolder().File(std::string(variant) + "-" + std::to_string(size) + extension);
}

// The files the read cases read, written once per size: the PDA file by the
// floor (byte for byte what the driver writes, which the check confirms).
std::string PdaFileOfSize(size_t size)
{
    const std::string path = FileName("read", size, ".pda");
    const auto& page = PageOfSize(size);
    static std::map<size_t, bool> written;
    if (!written[size]) written[size] = FloorWritePage(path.c_str(), page.data(), page.size(), 2048) == 0;
    return path;
}

std::string TiffFileOfSize(size_t size)
{
    const std::string path = FileName("read", size, ".tif");
    const auto& page = PageOfSize(size);
    static std::map<size_t, bool> written;
    if (!written[size]) written[size] = TiffWritePage(path.c_str(), page.data(), page.size(), page.size()) == 0;
    return path;
}

const DriverHost host;

// Runs one transfer per iteration; a failing transfer stops the case.
template <typename Transfer>
void Measure(benchmark::State& state, size_t size, Transfer transfer)
{
    for (auto _ : state) {
        if (transfer() != 0) {
            state.SkipWithError("the transfer failed");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
}

// A case that cannot run (the driver's, while the driver fails its check)
// is skipped with the reason.
void RegisterCase(const std::string& name, size_t size, const std::string& fault,
                  std::function<void(benchmark::State&)> body)
{
    auto* bench = benchmark::RegisterBenchmark(name.c_str(), [=](benchmark::State& state) {
        if (!fault.empty()) {
            state.SkipWithError(fault.c_str());
            return;
        }
        body(state);
    });
    bench->UseRealTime()->Unit(size >= MiB ? benchmark::kMillisecond : benchmark::kMicrosecond);
}

std::string CaseName(const char* direction, const char* variant, size_t size, const std::string& buffer)
{
    return std::string(direction) + "/" + variant + "/" + std::to_string(size) + "/" + buffer;
}

void RegisterWrites(size_t size, size_t hostBuffer, const std::string& driverFault)
{
    const std::string path = FileName("write", size, ".pda"), tiffPath = FileName("write", size, ".tif");
    const std::string buffer = std::to_string(hostBuffer);
    const uint8_t* data = PageOfSize(size).data();
    RegisterCase(CaseName("write", "driver", size, buffer), size, driverFault, [=](benchmark::State& state) {
        Measure(state, size, [&] {
            return WriteAfresh(path, [&] { return host.WritePage(path.c_str(), data, size, hostBuffer); });
        });
    });
    RegisterCase(CaseName("write", "floor", size, buffer), size, {}, [=](benchmark::State& state) {
        Measure(state, size, [&] {
            return WriteAfresh(path, [&] { return FloorWritePage(path.c_str(), data, size, hostBuffer); });
        });
    });
    RegisterCase(CaseName("write", "streams", size, buffer), size, {}, [=](benchmark::State& state) {
        Measure(state, size, [&] {
            return WriteAfresh(path, [&] { return StreamTableWritePage(path.c_str(), data, size, hostBuffer); });
        });
    });
    RegisterCase(CaseName("write", "libtiff", size, buffer), size, {}, [=](benchmark::State& state) {
        Measure(state, size, [&] {
            return WriteAfresh(tiffPath, [&] { return TiffWritePage(tiffPath.c_str(), data, size, hostBuffer); });
        });
    });
}

void RegisterReads(size_t size, size_t hostBuffer, const std::string& driverFault)
{
    const std::string path = PdaFileOfSize(size), buffer = std::to_string(hostBuffer);
    RegisterCase(CaseName("read", "driver", size, buffer), size, driverFault, [=](benchmark::State& state) {
        std::vector<uint8_t> hostMemory(hostBuffer);
        Measure(state, size, [&] { return host.ReadPage(path.c_str(), hostMemory.data(), hostBuffer); });
    });
    RegisterCase(CaseName("read", "floor", size, buffer), size, {}, [=](benchmark::State& state) {
        std::vector<uint8_t> hostMemory(hostBuffer);
        Measure(state, size, [&] { return FloorReadPage(path.c_str(), hostMemory.data(), hostBuffer); });
    });
    RegisterCase(CaseName("read", "streams", size, buffer), size, {}, [=](benchmark::State& state) {
        std::vector<uint8_t> hostMemory(hostBuffer);
        Measure(state, size, [&] { return StreamTableReadPage(path.c_str(), hostMemory.data(), hostBuffer); });
    });
}

// libtiff reads a raw strip whole, so its read has one case per size, with a
// buffer of the strip's size.
void RegisterTiffRead(size_t size)
{
    const std::string path = TiffFileOfSize(size);
    RegisterCase(CaseName("read", "libtiff", size, "strip"), size, {}, [=](benchmark::State& state) {
        std::vector<uint8_t> strip(size);
        Measure(state, size, [&] {
            return TiffReadPage(path.c_str(), strip.data(), strip.size()) == static_cast<int64_t>(size) ? 0 : -1;
        });
    });
}
} // namespace

void RegisterBenchmarks()
{
    const std::string driverFault = DriverFault(host, BenchFolder().path());
    const std::vector<size_t> sizes = BenchShortMode() ? std::vector<size_t>{4 * KiB, 64 * KiB}
                                                       : std::vector<size_t>{4 * KiB, 64 * KiB, MiB, 64 * MiB};
    const std::vector<size_t> hostBuffers = BenchShortMode() ? std::vector<size_t>{512, 64 * KiB}
                                                             : std::vector<size_t>{512, 2048, 64 * KiB};
    for (size_t size : sizes)
        for (size_t hostBuffer : hostBuffers) RegisterWrites(size, hostBuffer, driverFault);
    for (size_t size : sizes) {
        for (size_t hostBuffer : hostBuffers) RegisterReads(size, hostBuffer, driverFault);
        RegisterTiffRead(size);
    }
}
