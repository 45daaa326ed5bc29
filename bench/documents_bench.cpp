// Documents per second: open, scan, page open, read a typical fax page, close,
// over a folder of files, against libtiff's TIFFOpen/TIFFReadRawStrip/TIFFClose
// on the equivalent TIFF files (with its mapping of the file and without), and
// against the plain system calls that read each file whole, made straight and
// through the default stream table (what the stream layer adds). Also the open
// of a hostile document: 16 MiB of the smallest skipped records before its page.
#include <benchmark/benchmark.h>

#include <string>

#include "bench_folder.h"
#include "bench_inputs.h"
#include "bench_main.h"
#include "driver_check.h"
#include "page_bytes.h"
#include "pda_host.h"
#include "pda_layout.h"
#include "plain_syscalls.h"
#include "tiff_raw.h"

namespace {
// Larger than every document's page.
constexpr size_t kHostBuffer = 64 * 1024;

struct DocumentFolder {
    std::vector<std::string> pdaFiles, tiffFiles;
    bool complete = true;
};

// The documents, each with its own bytes, laid down alike (bench_inputs.h).
DocumentFolder MakeDocuments(size_t count)
{
    DocumentFolder folder;
    for (size_t i = 0; i < count; ++i) {
        std::vector<uint8_t> page = MakePageBytes(kTypicalFaxPageBytes + i);
        const std::string stem = BenchFolder().File("document-" + std::to_string(i));
        folder.pdaFiles.push_back(stem + ".pda");
        folder.tiffFiles.push_back(stem + ".tif");
        folder.complete = folder.complete &&
                          WritePdaInput(folder.pdaFiles.back().c_str(), page.data(), page.size(), page.size()) == 0 &&
                          WriteTiffInput(folder.tiffFiles.back().c_str(), page.data(), page.size()) == 0;
    }
    return folder;
}

// Records of a type byte 3 and a line feed, each with no data but its
// end-of-data mark, filling size bytes, then a page with no data.
std::string MakeHostileDocument(size_t size)
{
    const std::string path = BenchFolder().File("hostile.pda");
    const uint8_t skipped[] = {'3', '\n', pda_layout::kEndOfData};
    std::vector<uint8_t> bytes;
    bytes.reserve(size + 64);
    while (bytes.size() + sizeof skipped <= size) bytes.insert(bytes.end(), skipped, skipped + sizeof skipped);
    const std::vector<uint8_t> page = pda_layout::PdaFileBytes(nullptr, 0, 1);
    bytes.insert(bytes.end(), page.begin(), page.end());
    return LayDownFile(path.c_str(), bytes) == 0 ? path : std::string();
}

// The plain calls' reading through the default stream table, opened as the
// driver opens a document: Open, Read of 64 KiB until one delivers nothing, Close.
bool StreamTableReadFile(const char* path)
{
    static const IOFns table = PdaHost::DefaultTable();
    static std::vector<uint8_t> piece(kHostBuffer);
    const StreamHandle handle = table.Open(path, 0, PDA_STREAM_USER_LUMV, nullptr, IO_OPEN_READWRITE | IO_SHARE_ALL);
    if (handle < 0) return false;
    int32_t got = 0;
    while ((got = table.Read(handle, piece.data(), kHostBuffer)) > 0) {
    }
    return table.Close(handle) == 0 && got == 0;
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
    benchmark::RegisterBenchmark(("documents/plain/" + count).c_str(), [](benchmark::State& state) {
        ReadEveryDocument(state, folder.pdaFiles, [](const char* path) { return PlainReadFile(path) > 0; });
    })->UseRealTime();
    benchmark::RegisterBenchmark(("documents/streams/" + count).c_str(), [](benchmark::State& state) {
        ReadEveryDocument(state, folder.pdaFiles, StreamTableReadFile);
    })->UseRealTime();
    benchmark::RegisterBenchmark(("documents/libtiff/" + count).c_str(), [](benchmark::State& state) {
        ReadEveryDocument(state, folder.tiffFiles,
                          [](const char* path) { return TiffReadPage(path, buffer.data(), buffer.size()) > 0; });
    })->UseRealTime();
    // libtiff reading through read(2) as the driver does, not through a mapping.
    benchmark::RegisterBenchmark(("documents/libtiff-read/" + count).c_str(), [](benchmark::State& state) {
        ReadEveryDocument(state, folder.tiffFiles, [](const char* path) {
            return TiffReadPage(path, buffer.data(), buffer.size(), TiffAccess::read) > 0;
        });
    })->UseRealTime();

    static const size_t hostileSize = (BenchShortMode() ? 1 : 16) << 20;
    static const std::string hostile = MakeHostileDocument(hostileSize);
    const std::string size = std::to_string(hostileSize);
    benchmark::RegisterBenchmark(("hostile/driver/" + size).c_str(), [](benchmark::State& state) {
        if (!driverFault.empty()) return state.SkipWithError(driverFault.c_str());
        for (auto _ : state)
            if (hostile.empty() || host.OpenAndClose(hostile.c_str()) != 0)
                return state.SkipWithError("the hostile document does not open");
    })->UseRealTime()->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("hostile/plain/" + size).c_str(), [](benchmark::State& state) {
        for (auto _ : state)
            if (PlainReadFile(hostile.c_str()) <= 0) return state.SkipWithError("cannot read the hostile document");
    })->UseRealTime()->Unit(benchmark::kMillisecond);
}
