// The main() that every benchmark program shares. A program defines
// RegisterBenchmarks(); with --short it registers a small version of each case
// so that CI can run everything once without measuring anything.
#pragma once

void RegisterBenchmarks();

// True when the program was started with --short.
bool BenchShortMode();
