// pdatool converting a batch of single-page documents with one job and with
// one job per processor: a TIFF per page to a PDA file per page (from-tiff),
// and a PDA file per page to one TIFF of all the pages (to-tiff). Each
// iteration is one run of the program over the whole batch; items are pages.
// And pdatool's start: `pdatool info` of one page against libtiff's tiffinfo
// of the same page, each iteration one run; items are runs.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

#include "bench_folder.h"
#include "bench_main.h"
#include "page_bytes.h"
#include "program_run.h"
#include "bench_inputs.h"
#include "tiff_raw.h"

namespace {
struct Batch {
    std::vector<std::string> tiffPages, pdaPages; // the inputs of from-tiff and of to-tiff
    std::vector<std::string> pdaOutputs;          // what from-tiff writes beside its inputs
    std::string tiffOutput;                       // what to-tiff writes
    std::string fault;                            // why the batch could not be made
};

std::string PagePath(const std::string& stem, size_t page, const char* extension)
{
    return BenchFolder().File(stem + "-" + std::to_string(page) + extension);
}

// Each page with its own bytes; the PDA inputs are laid out byte for byte as
// the driver writes them, and every input is laid down whole (bench_inputs.h).
Batch MakeBatch(size_t pages)
{
    Batch batch;
    batch.tiffOutput = BenchFolder().File("batch.tif");
    for (size_t i = 0; i < pages && batch.fault.empty(); ++i) {
        const std::vector<uint8_t> page = MakePageBytes(kTypicalFaxPageBytes + i);
        batch.tiffPages.push_back(PagePath("scan", i, ".tif"));
        batch.pdaOutputs.push_back(PagePath("scan", i, ".pda"));
        batch.pdaPages.push_back(PagePath("fax", i, ".pda"));
        if (WriteTiffInput(batch.tiffPages.back().c_str(), page.data(), page.size()) != 0 ||
            WritePdaInput(batch.pdaPages.back().c_str(), page.data(), page.size(), page.size()) != 0)
            batch.fault = "cannot write the batch's page " + std::to_string(i);
    }
    return batch;
}

// Outputs of the run before are removed untimed: replacing a file by rename
// is flushed to disk by ext4, which would time the disk instead of the tool.
void RemoveOutputs(const std::vector<std::string>& outputs)
{
    for (const std::string& output : outputs) unlink(output.c_str());
}

void RunBatch(benchmark::State& state, const Batch& batch, const std::vector<std::string>& args,
              const std::vector<std::string>& outputs)
{
    if (!batch.fault.empty()) return state.SkipWithError(batch.fault.c_str());
    for (auto _ : state) {
        state.PauseTiming();
        RemoveOutputs(outputs);
        state.ResumeTiming();
        const RunResult run = RunProgram(PDATOOL_PATH, args);
        if (run.exitStatus != 0) {
            const std::string why = "pdatool exited with " + std::to_string(run.exitStatus) + ": " +
                                    run.err.substr(0, run.err.find('\n'));
            return state.SkipWithError(why.c_str());
        }
    }
    RemoveOutputs(outputs);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * batch.tiffPages.size()));
}

std::vector<std::string> Arguments(std::vector<std::string> head, const std::vector<std::string>& inputs)
{
    head.insert(head.end(), inputs.begin(), inputs.end());
    return head;
}

// One run of a program that reads a page and exits, timed whole: what
// starting it costs, the libraries it loads above all.
void RunStart(benchmark::State& state, const Batch& batch, const std::string& program,
              const std::vector<std::string>& args)
{
    if (!batch.fault.empty()) return state.SkipWithError(batch.fault.c_str());
    for (auto _ : state) {
        const RunResult run = RunProgram(program, args);
        if (run.exitStatus != 0) {
            const std::string why = program + " exited with " + std::to_string(run.exitStatus);
            return state.SkipWithError(why.c_str());
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}

void RegisterStart(const Batch& batch)
{
    benchmark::RegisterBenchmark("pdatool/start/info", [&batch](benchmark::State& state) {
        RunStart(state, batch, PDATOOL_PATH, {"info", batch.pdaPages.front()});
    })->UseRealTime()->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("pdatool/start/tiffinfo", [&batch](benchmark::State& state) {
        RunStart(state, batch, "tiffinfo", {batch.tiffPages.front()});
    })->UseRealTime()->Unit(benchmark::kMillisecond);
}

void RegisterJobs(const Batch& batch, int jobs)
{
    const std::string suffix = std::to_string(batch.tiffPages.size()) + "/jobs:" + std::to_string(jobs);
    const std::string jobCount = std::to_string(jobs);
    benchmark::RegisterBenchmark(("pdatool/from-tiff/" + suffix).c_str(), [&batch, jobCount](benchmark::State& state) {
        RunBatch(state, batch, Arguments({"from-tiff", "-j", jobCount}, batch.tiffPages), batch.pdaOutputs);
    })->UseRealTime()->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("pdatool/to-tiff/" + suffix).c_str(), [&batch, jobCount](benchmark::State& state) {
        RunBatch(state, batch, Arguments({"to-tiff", "-j", jobCount, "-o", batch.tiffOutput}, batch.pdaPages),
                 {batch.tiffOutput});
    })->UseRealTime()->Unit(benchmark::kMillisecond);
}
} // namespace

void RegisterBenchmarks()
{
    static const Batch batch = MakeBatch(BenchShortMode() ? 20 : 1000);
    const int processors = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    RegisterStart(batch);
    RegisterJobs(batch, 1);
    if (processors > 1) RegisterJobs(batch, processors);
}
