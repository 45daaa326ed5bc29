// Documents per second: open, scan, page open, read a typical fax page, close,
// over a folder of files, against libtiff's TIFFOpen/TIFFReadRawStrip/TIFFClose
// on the equivalent TIFF files.
#include <benchmark/benchmark.h>

#include <string>

#include "bench_folder.h"
#include "bench_main.h"
#include "driver_check.h"
#include "page_bytes.h"
#include "stream_table_floor.h"
#include "syscall_floor.h"
#include "tiff_raw.h"

namespace {
// Larger than every document's page.
constexpr size_t kHostBuffer = 64 * 1024;

struct DocumentFolder {
    std::vector<std::string> pdaFiles, tiffFiles;
    bool complete = true;
};

// The documents, each with its own bytes; the PDA files are written by the
// floor, byte for byte what the driver writes.
DocumentFolder MakeDocuments(size_t count)
{
    DocumentFolder folder;
    for (size_t i = 0; i < count; ++i) {
        std::vector<uint8_t> page = MakePageBytes(kTypicalFaxPageBytes + i);
        const std::string stem = BenchFolder().File("document-" + std::to_string(i));
        folder.pdaFiles.push_back(stem + ".pda");
        folder.tiffFiles.push_back(stem + ".tif");
        folder.complete = folder.complete &&
                          FloorWritePage(folder.pdaFiles.back().c_str(), page.data(), page.size(), page.size()) == 0 &&
                          TiffWritePage(folder.tiffFiles.back().c_str(), page.data(), page.size(), page.size()) == 0;
    }
    return folder;
}

// Reads every file of the list once per iteration; items are documents.
template <typename ReadDocument>
void ReadEveryDocument(benchmark::State& state, const std::vector<std::string>& files, ReadDocument read)
{
    for (auto _ : state) {
        for (const auto& file : files) {
            if (!read(file.c_str())) {
                state.SkipWithError(("cannot read " + file).c_str());
                return;
            }
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * files.size()));
}
} // namespace

void RegisterBenchmarks()
{
    static const DriverHost host;
    static const std::string driverFault = DriverFault(host, BenchFolder().path());
    static const DocumentFolder folder = MakeDocuments(BenchShortMode() ? 20 : 1000);
    // Holds a whole page, so that libtiff reads each strip in one call.
    static std::vector<uint8_t> buffer(kHostBuffer);
    const std::string count = std::to_string(folder.pdaFiles.size());

    benchmark::RegisterBenchmark(("documents/driver/" + count).c_str(), [](benchmark::State& state) {
        if (!driverFault.empty()) return state.SkipWithError(driverFault.c_str());
        ReadEveryDocument(state, folder.pdaFiles,
                          [](const char* path) { return host.ReadPage(path, buffer.data(), kHostBuffer) == 0; });
    })->UseRealTime();
    benchmark::RegisterBenchmark(("documents/floor/" + count).c_str(), [](benchmark::State& state) {
        ReadEveryDocument(state, folder.pdaFiles,
                          [](const char* path) { return FloorReadPage(path, buffer.data(), kHostBuffer) == 0; });
    })->UseRealTime();
    // The floor's calls through the default stream table: the stream layer's share.
    benchmark::RegisterBenchmark(("documents/streams/" + count).c_str(), [](benchmark::State& state) {
        ReadEveryDocument(state, folder.pdaFiles,
                          [](const char* path) { return StreamTableReadPage(path, buffer.data(), kHostBuffer) == 0; });
    })->UseRealTime();
    benchmark::RegisterBenchmark(("documents/libtiff/" + count).c_str(), [](benchmark::State& state) {
        ReadEveryDocument(state, folder.tiffFiles,
                          [](const char* path) { return TiffReadPage(path, buffer.data(), buffer.size()) > 0; });
    })->UseRealTime();
    // For reference: libtiff reading through read(2) as the driver does, not through a mapping.
    benchmark::RegisterBenchmark(("documents/libtiff-read/" + count).c_str(), [](benchmark::State& state) {
        ReadEveryDocument(state, folder.tiffFiles, [](const char* path) {
            return TiffReadPage(path, buffer.data(), buffer.size(), TiffAccess::read) > 0;
        });
    })->UseRealTime();
}
