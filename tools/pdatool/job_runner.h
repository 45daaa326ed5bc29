// Works on many files at once: each job runs on one of up to N threads, and
// its output and messages are printed in the order of the files, so that a
// run reads the same whatever N is. A progress bar shows on a terminal.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "progress_bar.h"

struct JobResult {
    bool ok = true;
    std::string out;      // for standard output
    std::string messages; // for standard error, each line ending in a line feed
};

// Runs job(0) .. job(count - 1) on up to `workers` threads; true when every
// job was ok. Each job done counts as a document on the bar; jobs may count
// their pages on it themselves.
bool RunJobs(size_t count, int workers, const std::function<JobResult(size_t)>& job, ProgressBar& bar);
// The same with a bar that counts the jobs alone.
bool RunJobs(size_t count, int workers, const std::function<JobResult(size_t)>& job);
