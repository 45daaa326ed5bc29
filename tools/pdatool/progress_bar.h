// One progress bar for a whole batch on standard error: documents and pages
// done, the rate and the time left. It shows only when standard error is a
// terminal and there is more than one thing to do, and is redrawn by a
// thread of its own at most ten times a second, whatever the rate of work.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

class ProgressBar {
public:
    // `pages` is 0 when the batch's pages are not known beforehand.
    ProgressBar(size_t documents, int64_t pages);
    ~ProgressBar(); // stops redrawing and clears the bar
    ProgressBar(const ProgressBar&) = delete;
    ProgressBar& operator=(const ProgressBar&) = delete;

    // May be called from any thread.
    void DocumentDone() { ++documentsDone_; }
    void PagesDone(int64_t count) { pagesDone_ += count; }

    // Takes the bar off the line, so that the caller can write there, until Show.
    void Hide();
    void Show();

    // The bar's text for the counts after `elapsed` seconds (no terminal codes).
    static std::string Text(size_t documentsDone, size_t documents, int64_t pagesDone, int64_t pages, double elapsed);

private:
    void Redraw();
    void DrawLoop();

    const size_t documents_;
    const int64_t pages_;
    const bool shown_;
    const std::chrono::steady_clock::time_point start_;
    std::atomic<size_t> documentsDone_{0};
    std::atomic<int64_t> pagesDone_{0};
    std::mutex lock_;
    std::condition_variable wake_;
    bool hidden_ = false;
    bool onLine_ = false;
    bool stopping_ = false;
    std::thread drawer_;
};
