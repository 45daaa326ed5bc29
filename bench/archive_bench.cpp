// Archives: pdatool to-pdf putting 1000 single-page PDA documents (pages of
// 50 KiB, and of 200 KiB) into one PDF, against tiff2pdf making a PDF of the same pages held as one
// multi-page Group 4 TIFF (both pass the CCITT bytes through) and against the
// plain calls that move the same files' bytes into one file, flushed to the
// disk as to-pdf flushes its PDF (the floor of any such program); and a tree of
// 1000 folders of 10 pages, one PDF a folder, with one job and with one job
// per processor. Each iteration is one run of the program; items are pages.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "bench_folder.h"
#include "bench_inputs.h"
#include "bench_main.h"
#include "page_bytes.h"
#include "program_run.h"

namespace {

namespace fs = std::filesystem;

struct Archive {
    std::vector<std::string> pages; // one folder of documents, for to-pdf
    std::string multiPageTiff;      // the same pages, for tiff2pdf
    std::string tree;               // folders of documents
    size_t treePages = 0;
    std::string fault;              // why the inputs could not be made
};

// A page of its own bytes a document; the tree's folders link to the same files.
Archive MakeArchive(size_t pageBytes, size_t pages, size_t folders, size_t pagesPerFolder)
{
    Archive archive;
    const std::string size = std::to_string(pageBytes);
    const std::string flat = BenchFolder().File("flat-" + size);
    archive.tree = BenchFolder().File("tree");
    fs::create_directories(flat);
    for (size_t i = 0; i < pages && archive.fault.empty(); ++i) {
        const std::vector<uint8_t> page = MakePageBytes(pageBytes + i);
        archive.pages.push_back(flat + "/page" + std::to_string(i + 1) + ".pda");
        if (WritePdaInput(archive.pages.back().c_str(), page.data(), page.size(), page.size()) != 0)
            archive.fault = "cannot write page " + std::to_string(i + 1);
    }
    for (size_t f = 0; f < folders && archive.fault.empty(); ++f) {
        const std::string folder = archive.tree + "/box " + std::to_string(f / 100) + "/doc " + std::to_string(f);
        fs::create_directories(folder);
        for (size_t p = 0; p < pagesPerFolder; ++p, ++archive.treePages)
            fs::create_hard_link(archive.pages[(f * pagesPerFolder + p) % archive.pages.size()],
                                 folder + "/" + std::to_string(p + 1) + ".pda");
    }
    archive.multiPageTiff = BenchFolder().File("pages-" + size + ".tif");
    std::vector<std::string> args = {"to-tiff", "-o", archive.multiPageTiff};
    args.insert(args.end(), archive.pages.begin(), archive.pages.end());
    if (archive.fault.empty() && RunProgram(PDATOOL_PATH, args).exitStatus != 0)
        archive.fault = "cannot make the multi-page TIFF";
    return archive;
}

// Runs the program once an iteration; the output of the run before goes untimed.
void RunEach(benchmark::State& state, const std::string& fault, const std::string& program,
             const std::vector<std::string>& args, const std::string& output, size_t pages)
{
    if (!fault.empty()) return state.SkipWithError(fault.c_str());
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(output);
        state.ResumeTiming();
        const RunResult run = RunProgram(program, args);
        if (run.exitStatus != 0) {
            const std::string why = program + " exited with " + std::to_string(run.exitStatus) + ": " +
                                    run.err.substr(0, run.err.find('\n'));
            return state.SkipWithError(why.c_str());
        }
    }
    fs::remove_all(output);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * pages));
}

// Each file read whole into one buffer and written to the output, which is
// flushed at the end: 0, or -1.
int PlainCallsIntoOne(const std::vector<std::string>& files, const std::string& output)
{
    const int out = ::open(output.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (out < 0) return -1;
    std::vector<uint8_t> buffer(1 << 20);
    bool failed = false;
    for (const std::string& file : files) {
        const int in = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
        if (in < 0) return ::close(out), -1;
        size_t size = 0;
        for (ssize_t got; (got = ::read(in, buffer.data() + size, buffer.size() - size)) > 0;) size += static_cast<size_t>(got);
        ::close(in);
        failed = failed || ::write(out, buffer.data(), size) != static_cast<ssize_t>(size);
    }
    failed = ::fsync(out) != 0 || failed;
    return ::close(out) != 0 || failed ? -1 : 0;
}

// to-pdf of the archive's pages into one PDF, tiff2pdf of the same pages, and the plain calls;
// named .../PAGES/PAGE_BYTES.
void RegisterOnePdf(const Archive& archive, size_t pageBytes)
{
    const auto name = [&](const char* command) {
        std::string text = "archive/";
        text.append(command).append("/").append(std::to_string(archive.pages.size()));
        return text.append("/").append(std::to_string(pageBytes));
    };
    const std::string onePdf = BenchFolder().File("one.pdf");
    std::vector<std::string> toPdf = {"to-pdf", "-o", onePdf};
    toPdf.insert(toPdf.end(), archive.pages.begin(), archive.pages.end());
    benchmark::RegisterBenchmark(name("to-pdf").c_str(), [&archive, toPdf, onePdf](benchmark::State& state) {
        RunEach(state, archive.fault, PDATOOL_PATH, toPdf, onePdf, archive.pages.size());
    })->UseRealTime()->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(name("tiff2pdf").c_str(), [&archive, onePdf](benchmark::State& state) {
        RunEach(state, archive.fault, "tiff2pdf", {"-o", onePdf, archive.multiPageTiff}, onePdf, archive.pages.size());
    })->UseRealTime()->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(name("plain-calls").c_str(), [&archive, onePdf](benchmark::State& state) {
        if (!archive.fault.empty()) return state.SkipWithError(archive.fault.c_str());
        for (auto _ : state) {
            state.PauseTiming();
            fs::remove_all(onePdf);
            state.ResumeTiming();
            if (PlainCallsIntoOne(archive.pages, onePdf) != 0) return state.SkipWithError("the plain calls failed");
        }
        fs::remove_all(onePdf);
        state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * archive.pages.size()));
    })->UseRealTime()->Unit(benchmark::kMillisecond);
}

} // namespace

void RegisterBenchmarks()
{
    const bool shortMode = BenchShortMode();
    constexpr size_t kLargePageBytes = 200 * 1024;
    static const Archive archive = shortMode ? MakeArchive(kTypicalFaxPageBytes, 20, 10, 2)
                                             : MakeArchive(kTypicalFaxPageBytes, 1000, 1000, 10);
    static const Archive large = MakeArchive(kLargePageBytes, shortMode ? 20 : 1000, 0, 0);
    RegisterOnePdf(archive, kTypicalFaxPageBytes);
    RegisterOnePdf(large, kLargePageBytes);

    const int processors = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    const std::string out = BenchFolder().File("out");
    for (int jobs : {1, processors}) {
        const std::string name = "archive/tree/" + std::to_string(archive.treePages) + "/jobs:" + std::to_string(jobs);
        const std::vector<std::string> args = {"to-pdf", "-r", archive.tree, "-O", out, "-j", std::to_string(jobs)};
        benchmark::RegisterBenchmark(name.c_str(), [args, out](benchmark::State& state) {
            RunEach(state, archive.fault, PDATOOL_PATH, args, out, archive.treePages);
        })->UseRealTime()->Unit(benchmark::kMillisecond);
        if (processors == 1) break;
    }
}
