/*
 * Redraws a bar in place on one terminal line, each drawing starting with a carriage return.
 */
#include "progress_bar.h"

#include <cstdio>
#include <string>
#include <unistd.h>

namespace {
constexpr size_t kBarWidth = 40;
}

ProgressBar::ProgressBar(size_t total) : total_(total), shown_(total > 1 && isatty(STDERR_FILENO)) {}

ProgressBar::~ProgressBar() { Clear(); }

void ProgressBar::Clear()
{
    if (shown_) std::fputs("\r\033[K", stderr);
}

void ProgressBar::Show(size_t done)
{
    if (!shown_) return;
    // Rounds down: 3 of 7 done gives 3 * 40 / 7 = 17 marks.
    size_t filled = total_ ? done * kBarWidth / total_ : kBarWidth;
    std::string bar(filled, '#');
    bar.resize(kBarWidth, ' ');
    std::fprintf(stderr, "\r[%s] %zu/%zu", bar.c_str(), done, total_);
    std::fflush(stderr);
}
