/*
 * Runs the start-up sequence of a benchmark program: it strips its own flag, lets the library
 * parse the rest, then registers and runs the cases.
 */
#include "bench_main.h"

#include <benchmark/benchmark.h>

#include <cstring>

namespace {
bool shortMode = false;

// Takes --short out of the arguments before the library sees them.
void TakeShortFlag(int& argc, char** argv)
{
    // Compacts argv in place: {prog, --short, --x} becomes {prog, --x} and argc drops from 3 to 2.
    int kept = 0;
    for (int i = 0; i < argc; ++i) {
        if (std::strcmp(argv[i], "--short") == 0)
            shortMode = true;
        else
            argv[kept++] = argv[i];
    }
    argc = kept;
}
} // namespace

bool BenchShortMode() { return shortMode; }

int main(int argc, char** argv)
{
    TakeShortFlag(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RegisterBenchmarks();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
