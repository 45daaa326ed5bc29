// Page write and page read throughput through the entry table on local files,
// whole pages in one call and in 2 KiB calls, against (a) the plain system
// calls that move the same file's bytes in 64 KiB pieces and (b) libtiff's raw
// strip of a Group 4 TIFF holding the same bytes.
#include <benchmark/benchmark.h>

#include <functional>
#include <map>
#include <string>

#include "bench_folder.h"
#include "bench_inputs.h"
#include "bench_main.h"
#include "driver_check.h"
#include "page_bytes.h"
#include "pda_layout.h"
#include "plain_syscalls.h"
#include "tiff_raw.h"
#include "write_afresh.h"

namespace {
constexpr size_t KiB = 1024, MiB = 1024 * KiB;
constexpr size_t kSmallCalls = 2048;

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

// The files the read cases read, laid down once per size. The chunks are the
// same for whole pages and 2 KiB calls: 2048 bytes each, the last one shorter.
std::string PdaFileOfSize(size_t size)
{
    const std::string path = FileName("read", size, ".pda");
    const auto& page = PageOfSize(size);
    static std::map<size_t, bool> written;
    if (!written[size]) written[size] = WritePdaInput(path.c_str(), page.data(), page.size(), page.size()) == 0;
    return path;
}

std::string TiffFileOfSize(size_t size)
{
    const std::string path = FileName("read", size, ".tif");
    const auto& page = PageOfSize(size);
    static std::map<size_t, bool> written;
    if (!written[size]) written[size] = WriteTiffInput(path.c_str(), page.data(), page.size()) == 0;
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

// direction/variant/page size/bytes per host call
std::string CaseName(const char* direction, const char* variant, size_t size, size_t hostCall)
{
    return std::string(direction) + "/" + variant + "/" + std::to_string(size) + "/" + std::to_string(hostCall);
}

void RegisterWrites(size_t size, size_t hostCall, const std::string& driverFault)
{
    const std::string path = FileName("write", size, ".pda"), tiffPath = FileName("write", size, ".tif");
    const uint8_t* data = PageOfSize(size).data();
    RegisterCase(CaseName("write", "driver", size, hostCall), size, driverFault, [=](benchmark::State& state) {
        Measure(state, size, [&] {
            return WriteAfresh(path, [&] { return host.WritePage(path.c_str(), data, size, hostCall); });
        });
    });
    RegisterCase(CaseName("write", "libtiff", size, hostCall), size, {}, [=](benchmark::State& state) {
        Measure(state, size, [&] {
            return WriteAfresh(tiffPath, [&] { return TiffWritePage(tiffPath.c_str(), data, size, hostCall); });
        });
    });
}

// The plain calls write the file's bytes whatever the host's calls: one case per size.
void RegisterPlainWrite(size_t size)
{
    const std::string path = FileName("write", size, ".pda");
    RegisterCase(CaseName("write", "plain", size, size), size, {}, [=](benchmark::State& state) {
        const std::vector<uint8_t> file = pda_layout::PdaFileBytes(PageOfSize(size).data(), size, size);
        Measure(state, size, [&] { return WriteAfresh(path, [&] { return PlainWriteFile(path.c_str(), file); }); });
    });
}

void RegisterReads(size_t size, size_t hostCall, const std::string& driverFault)
{
    const std::string path = PdaFileOfSize(size);
    RegisterCase(CaseName("read", "driver", size, hostCall), size, driverFault, [=](benchmark::State& state) {
        std::vector<uint8_t> hostMemory(hostCall);
        Measure(state, size, [&] { return host.ReadPage(path.c_str(), hostMemory.data(), hostCall); });
    });
}

// libtiff reads a raw strip whole (from its mapping of the file, and by
// read(2)), and the plain calls read the whole file: one read case per size each.
void RegisterWholeReads(size_t size)
{
    const std::string path = PdaFileOfSize(size), tiffPath = TiffFileOfSize(size);
    RegisterCase(CaseName("read", "plain", size, size), size, {}, [=](benchmark::State& state) {
        Measure(state, size, [&] { return PlainReadFile(path.c_str()) > 0 ? 0 : -1; });
    });
    for (const auto& [variant, mode] : {std::pair{"libtiff", TiffAccess::mapped}, std::pair{"libtiff-read", TiffAccess::read}})
        RegisterCase(CaseName("read", variant, size, size), size, {}, [=, access = mode](benchmark::State& state) {
            std::vector<uint8_t> strip(size);
            Measure(state, size, [&] {
                return TiffReadPage(tiffPath.c_str(), strip.data(), strip.size(), access) == static_cast<int64_t>(size)
                           ? 0 : -1;
            });
        });
}
} // namespace

void RegisterBenchmarks()
{
    const std::string driverFault = DriverFault(host, BenchFolder().path());
    const std::vector<size_t> sizes = BenchShortMode() ? std::vector<size_t>{4 * KiB, 50 * KiB}
                                                       : std::vector<size_t>{4 * KiB, 50 * KiB, MiB, 64 * MiB};
    for (size_t size : sizes) {
        for (size_t hostCall : {size, kSmallCalls}) RegisterWrites(size, hostCall, driverFault);
        RegisterPlainWrite(size);
    }
    for (size_t size : sizes) {
        for (size_t hostCall : {size, kSmallCalls}) RegisterReads(size, hostCall, driverFault);
        RegisterWholeReads(size);
    }
}
