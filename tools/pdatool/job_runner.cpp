/*
 * Threads claim job numbers from a shared atomic counter and hand each result to one printer,
 * which holds it until its turn. The calling thread works too, beside the extra threads. A job
 * reports failure in its result: an exception leaving it on a pool thread ends the process.
 */
#include "job_runner.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "progress_bar.h"

namespace {

// Results wait here until every earlier one has been printed.
class OrderedPrinter {
public:
    OrderedPrinter(size_t count, ProgressBar& bar) : results_(count), bar_(bar) {}

    void Deliver(size_t index, JobResult result)
    {
        std::lock_guard<std::mutex> hold(lock_);
        if (!result.ok) allOk_ = false;
        results_[index] = std::move(result);
        bar_.DocumentDone();
        // With 2 done first, then 0, then 1: 2 waits, 0 prints at once, and 1 prints itself and 2.
        for (; next_ < results_.size() && results_[next_]; ++next_) {
            Print(*results_[next_]);
            results_[next_].reset();
        }
    }

    // Takes no lock, so call it only after the workers are joined.
    bool AllOk() const { return allOk_; }

private:
    // The bar leaves the line while something is written there.
    void Print(const JobResult& result)
    {
        if (result.out.empty() && result.messages.empty()) return;
        bar_.Hide();
        std::fputs(result.out.c_str(), stdout);
        // Without the flush, buffered output could appear after the messages written next.
        std::fflush(stdout);
        std::fputs(result.messages.c_str(), stderr);
        bar_.Show();
    }

    std::mutex lock_;
    std::vector<std::optional<JobResult>> results_;
    ProgressBar& bar_;
    size_t next_ = 0;
    bool allOk_ = true;
};

} // namespace

bool RunJobs(size_t count, int workers, const std::function<JobResult(size_t)>& job, ProgressBar& bar)
{
    OrderedPrinter printer(count, bar);
    std::atomic<size_t> nextJob{0};
    auto work = [&] {
        for (size_t i; (i = nextJob++) < count;) printer.Deliver(i, job(i));
    };
    // No jobs give 0 here, yet the calling thread still runs work() and finds nothing.
    size_t threads = std::min<size_t>(static_cast<size_t>(std::max(workers, 1)), count);
    std::vector<std::thread> pool;
    for (size_t t = 1; t < threads; ++t) pool.emplace_back(work);
    work();
    for (std::thread& t : pool) t.join();
    return printer.AllOk();
}

bool RunJobs(size_t count, int workers, const std::function<JobResult(size_t)>& job)
{
    ProgressBar bar(count, 0);
    return RunJobs(count, workers, job, bar);
}
