// PDFs of many pages by pdatool to-pdf: the peak memory (resident set) of the
// run for a folder of 10,000 pages against one of 1,000, whose difference
// over the 9,000 pages between is what the writer holds for each page.
// Each iteration is one run of the program.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <filesystem>
#include <string>
#include <vector>

#include "bench_folder.h"
#include "bench_inputs.h"
#include "bench_main.h"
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
}
