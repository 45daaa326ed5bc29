/*
 * Draws the batch's progress on one terminal line from a background thread. Workers only raise the
 * atomic counts; the thread wakes at each interval, turns them into text and rewrites the line.
 * The mutex guards the hidden, drawn and stopping flags, so Hide and the destructor never cut into
 * a redraw. When the bar is not shown, no thread starts and those calls return at once.
 */
#include "progress_bar.h"

#include <cstdio>
#include <unistd.h>

namespace {

constexpr size_t kBarWidth = 30;
constexpr auto kRedrawInterval = std::chrono::milliseconds(100); // ten times a second at most
const char* const kClearLine = "\r\033[K";

// "0:42", "12:05", "3:07:12"
std::string Duration(double seconds)
{
    // Adding a half rounds to the nearest second: 59.6 becomes 60 and prints as "1:00".
    long total = static_cast<long>(seconds + 0.5);
    char text[32];
    if (total >= 3600) std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", total / 3600, total / 60 % 60, total % 60);
    else std::snprintf(text, sizeof text, "%ld:%02ld", total / 60, total % 60);
    return text;
}

} // namespace

ProgressBar::ProgressBar(size_t documents, int64_t pages)
    : documents_(documents), pages_(pages), shown_((documents > 1 || pages > 1) && isatty(STDERR_FILENO)),
      start_(std::chrono::steady_clock::now())
{
    if (!shown_) return;
    Redraw(); // at once, so that even a short batch shows what it does
    drawer_ = std::thread([this] { DrawLoop(); });
}

ProgressBar::~ProgressBar()
{
    if (!shown_) return;
    {
        // Set under the lock, so the drawing thread cannot miss the wake-up between testing the
        // flag and going to sleep.
        std::lock_guard<std::mutex> hold(lock_);
        stopping_ = true;
    }
    wake_.notify_all();
    // Joined before the last clear, so no redraw can follow it.
    drawer_.join();
    if (onLine_) std::fputs(kClearLine, stderr);
}

void ProgressBar::Hide()
{
    if (!shown_) return;
    std::lock_guard<std::mutex> hold(lock_);
    hidden_ = true;
    if (onLine_) std::fputs(kClearLine, stderr);
    onLine_ = false;
}

void ProgressBar::Show()
{
    if (!shown_) return;
    std::lock_guard<std::mutex> hold(lock_);
    // Draws nothing itself; the bar returns at the thread's next interval.
    hidden_ = false;
}

std::string ProgressBar::Text(size_t documentsDone, size_t documents, int64_t pagesDone, int64_t pages, double elapsed)
{
    // Pages measure the work where they are known, documents elsewhere.
    const double done = pages > 0 ? static_cast<double>(pagesDone) : static_cast<double>(documentsDone);
    const double total = pages > 0 ? static_cast<double>(pages) : static_cast<double>(documents);
    // Held to 1 so that a count above the total cannot overfill the bar.
    const double fraction = total > 0 ? std::min(1.0, done / total) : 1.0;
    std::string bar(static_cast<size_t>(fraction * kBarWidth), '#');
    bar.resize(kBarWidth, ' ');
    std::string text = "[" + bar + "] " + std::to_string(documentsDone) + "/" + std::to_string(documents) + " documents";
    if (pages > 0) text += ", " + std::to_string(pagesDone) + "/" + std::to_string(pages) + " pages";
    if (elapsed > 0 && done > 0) {
        char rate[48];
        std::snprintf(rate, sizeof rate, ", %.1f %s/s", done / elapsed, pages > 0 ? "pages" : "documents");
        text += rate;
        // The remaining work at the average pace so far: 25 of 100 pages in 10 seconds leaves 75 *
        // 10 / 25 = 30, shown as "0:30 left".
        text += ", " + Duration((total - done) * elapsed / done) + " left";
    }
    return text;
}

void ProgressBar::Redraw()
{
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    std::string text = Text(documentsDone_, documents_, pagesDone_, pages_, elapsed);
    std::fprintf(stderr, "%s%s", kClearLine, text.c_str());
    std::fflush(stderr);
    onLine_ = true;
}

void ProgressBar::DrawLoop()
{
    std::unique_lock<std::mutex> hold(lock_);
    // The wait releases the lock while it sleeps and holds it again for the redraw; it gives true,
    // ending the loop, once stopping_ is set.
    while (!wake_.wait_for(hold, kRedrawInterval, [this] { return stopping_; }))
        if (!hidden_) Redraw();
}
