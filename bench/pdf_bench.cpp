// PDFs of many pages by pdatool to-pdf: the peak memory (resident set) of the
// run for a folder of 10,000 pages against one of 1,000, whose difference
// over the 9,000 pages between is what the writer holds for each page; and
// the time of to-pdf of fax pages with --verify (each page decoded a row at
// a time as it goes in) against without (the bytes only read and written).
// Each iteration is one run of the program.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_folder.h"
#include "bench_inputs.h"
#include "bench_main.h"
#include "lumpda.hpp"
#include "page_bytes.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

// Small pages: what the writer holds for a page shows against them.
constexpr size_t kSmallPageBytes = 1024;

// A folder of `pages` documents, hard links to one page's file.
std::string MakeFolder(size_t pages, std::string& fault)
{
    const std::string page = BenchFolder().File("page.pda");
    if (!fs::exists(page)) {
        const std::vector<uint8_t> bytes = MakePageBytes(kSmallPageBytes);
        if (WritePdaInput(page.c_str(), bytes.data(), bytes.size(), bytes.size()) != 0) fault = "cannot write the page";
    }
    const std::string folder = BenchFolder().File("pages" + std::to_string(pages));
    fs::create_directories(folder);
    for (size_t i = 0; i < pages && fault.empty(); ++i)
        fs::create_hard_link(page, folder + "/page" + std::to_string(i + 1) + ".pda");
    return folder;
}

// Runs the program to its end: its exit status and its peak resident set in KiB, or -1 where it did not start.
int Run(const std::vector<std::string>& args, long& peakKib)
{
    std::vector<char*> argv;
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    pid_t child = 0;
    posix_spawn_file_actions_t quiet; // the summary line each run prints would break up the table
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
    const int started = posix_spawn(&child, argv[0], &quiet, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&quiet);
    if (started != 0) return -1;
    int status = 0;
    rusage usage{};
    if (wait4(child, &status, 0, &usage) != child) return -1;
    peakKib = usage.ru_maxrss;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

void PeakOfToPdf(benchmark::State& state, const std::string& folder, const std::string& fault)
{
    if (!fault.empty()) return state.SkipWithError(fault.c_str());
    const std::string out = BenchFolder().File("out");
    long peakKib = 0;
    for (auto _ : state) {
        fs::remove_all(out);
        if (Run({PDATOOL_PATH, "to-pdf", "-r", folder, "-O", out}, peakKib) != 0)
            return state.SkipWithError("pdatool to-pdf failed");
    }
    fs::remove_all(out);
    state.counters["peak_rss_kib"] = static_cast<double>(peakKib);
}

// A fax page of text-like lines: glyphs of stems and bars in words, lines
// and margins, which Group 4 codes to some tens of kilobytes, as scanned
// letters are.
lumpda::Bitmap FaxPage(uint32_t seed)
{
    lumpda::Bitmap page(kFaxWidth, kFaxLength);
    uint32_t state = seed * 2654435761u + 1;
    auto next = [&state](uint32_t below) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return static_cast<int32_t>(state % below);
    };
    auto ink = [&page](int32_t left, int32_t top, int32_t width, int32_t height) {
        for (int32_t y = top; y < top + height; ++y)
            for (int32_t x = left; x < left + width; ++x) page.setInk(x, y, true);
    };
    constexpr int32_t kMargin = 120, kGlyph = 14, kHeight = 22;
    for (int32_t line = 100; line + kHeight < kFaxLength - 100; line += 36)
        for (int32_t x = kMargin; x + 12 * kGlyph < kFaxWidth - kMargin;) {
            for (int32_t glyph = 2 + next(8); glyph > 0; --glyph, x += kGlyph) {
                ink(x + next(4), line, 3, kHeight);                         // a stem
                ink(x, line + next(3) * (kHeight - 3) / 2, 10, 3);         // a bar
                if (next(2)) ink(x + 8 + next(3), line + kHeight / 3, 3, 2 * kHeight / 3);
            }
            x += kGlyph;
        }
    return page;
}

// The page bytes of the fax folder.
size_t faxBytes = 0;

// A folder of `pages` fax pages, each its own.
std::string MakeFaxFolder(size_t pages, std::string& fault)
{
    const std::string folder = BenchFolder().File("fax");
    fs::create_directories(folder);
    try {
        for (size_t i = 0; i < pages; ++i) {
            const lumpda::Bitmap page = FaxPage(static_cast<uint32_t>(i));
            const std::vector<uint8_t> data = lumpda::EncodeGroup4(page);
            faxBytes += data.size();
            lumpda::WritePage(folder + "/page" + std::to_string(i + 1) + ".pda",
                              lumpda::AttributesFor(page, lumpda::Dpi(kFaxResolution)), data);
        }
    } catch (const lumpda::Error& failure) {
        fault = failure.what();
    }
    return folder;
}

void ToPdf(benchmark::State& state, const std::string& folder, const std::string& fault, bool verify, size_t pages)
{
    if (!fault.empty()) return state.SkipWithError(fault.c_str());
    const std::string out = BenchFolder().File("fax-out");
    std::vector<std::string> args = {PDATOOL_PATH, "to-pdf", "-r", folder, "-O", out};
    if (verify) args.push_back("--verify");
    long peakKib = 0;
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(out);
        state.ResumeTiming();
        if (Run(args, peakKib) != 0) return state.SkipWithError("pdatool to-pdf failed");
    }
    fs::remove_all(out);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * pages));
    state.counters["page_bytes"] = static_cast<double>(faxBytes) / static_cast<double>(pages);
}

} // namespace

void RegisterBenchmarks()
{
    const size_t few = BenchShortMode() ? 20 : 1000;
    for (size_t pages : {few, 10 * few}) {
        static std::string fault;
        const std::string folder = MakeFolder(pages, fault);
        benchmark::RegisterBenchmark(("pdf/peak/" + std::to_string(pages)).c_str(),
                                     [folder](benchmark::State& state) { PeakOfToPdf(state, folder, fault); })
            ->Iterations(1)
            ->UseRealTime()
            ->Unit(benchmark::kMillisecond);
    }
    const size_t faxPages = BenchShortMode() ? 5 : 200;
    static std::string faxFault;
    const std::string fax = MakeFaxFolder(faxPages, faxFault);
    for (bool verify : {false, true})
        benchmark::RegisterBenchmark(verify ? "pdf/verify/on" : "pdf/verify/off",
                                     [fax, verify, faxPages](benchmark::State& state) {
                                         ToPdf(state, fax, faxFault, verify, faxPages);
                                     })
            ->UseRealTime()
            ->Unit(benchmark::kMillisecond);
}
