/*
 * Runs numbered jobs on several threads and prints their results in number order, whatever order
 * they finish in. Each worker takes the next number from an atomic counter and delivers the result
 * to OrderedPrinter, whose mutex guards the waiting results and the progress bar.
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
    explicit OrderedPrinter(size_t count) : results_(count), bar_(count) {}

    void Deliver(size_t index, JobResult result)
    {
        std::lock_guard<std::mutex> hold(lock_);
        if (!result.ok) allOk_ = false;
        results_[index] = std::move(result);
        ++finished_;
        bar_.Clear();
        // If result 1 arrives before result 0, it waits; delivering 0 then prints both.
        for (; next_ < results_.size() && results_[next_]; ++next_) {
            std::fputs(results_[next_]->out.c_str(), stdout);
            std::fflush(stdout);
            std::fputs(results_[next_]->messages.c_str(), stderr);
            results_[next_].reset();
        }
        bar_.Show(finished_);
    }

    // Takes no lock, so it is called only after the workers are joined.
    bool AllOk() const { return allOk_; }

private:
    std::mutex lock_;
    std::vector<std::optional<JobResult>> results_;
    ProgressBar bar_;
    size_t next_ = 0;
    size_t finished_ = 0;
    bool allOk_ = true;
};

} // namespace

bool RunJobs(size_t count, int workers, const std::function<JobResult(size_t)>& job)
{
    OrderedPrinter printer(count);
    std::atomic<size_t> nextJob{0};
    auto work = [&] {
        for (size_t i; (i = nextJob++) < count;) printer.Deliver(i, job(i));
    };
    // At least one worker, even for 0 or less, but no more than there are jobs.
    size_t threads = std::min<size_t>(static_cast<size_t>(std::max(workers, 1)), count);
    std::vector<std::thread> pool;
    // Starts at 1 because the calling thread is a worker too.
    for (size_t t = 1; t < threads; ++t) pool.emplace_back(work);
    work();
    for (std::thread& t : pool) t.join();
    return printer.AllOk();
}
