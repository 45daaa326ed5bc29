// Text recognition on one thread and on two at once, each thread with its
// own engine: pages per second, whose ratio says whether the engines keep to
// a core each (2 threads should read close to twice as many pages as 1).
// The page is drawn with known words by the recognition tests' helper.
#include <benchmark/benchmark.h>

#include "bench_folder.h"
#include "bench_main.h"
#include "drawn_page.h"
#include "lumpda_recognition.hpp"

namespace {

std::vector<std::string> PageLines(int count)
{
    std::vector<std::string> lines;
    for (int n = 1; n <= count; ++n)
        lines.push_back("Line " + std::to_string(n) + " of the letter the quick brown fox jumps over the lazy dog");
    return lines;
}

const DrawnPage& Page()
{
    static const DrawnPage page = BenchShortMode() ? DrawPage(BenchFolder().path(), 1748, 300, 42, PageLines(1))
                                                   : DrawPage(BenchFolder().path(), 2480, 3508, 42, PageLines(30));
    return page;
}

void Recognize(benchmark::State& state)
{
    const DrawnPage& page = Page();
    lumpda::Recognize(page.bitmap, lumpda::Dpi(300)); // the thread's engine loaded before the clock runs
    size_t words = 0;
    for (auto _ : state)
        words += lumpda::Recognize(page.bitmap, lumpda::Dpi(300)).Words().size();
    state.SetItemsProcessed(state.iterations());
    state.counters["words_per_page"] = benchmark::Counter(
        static_cast<double>(words) / static_cast<double>(state.iterations()), benchmark::Counter::kAvgThreads);
}

} // namespace

void RegisterBenchmarks()
{
    for (int threads : {1, 2})
        benchmark::RegisterBenchmark("recognition/threads", Recognize)
            ->Threads(threads)
            ->UseRealTime()
            ->Unit(benchmark::kMillisecond);
}
