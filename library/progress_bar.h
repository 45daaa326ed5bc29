// A one-line progress bar on standard error, shown only when standard error
// is a terminal and there is more than one thing to do.
#pragma once

#include <cstddef>

class ProgressBar {
public:
    explicit ProgressBar(size_t total);
    ~ProgressBar(); // clears the bar

    // Call with the caller's own lock held; the bar is cleared before and redrawn after.
    void Clear();
    void Show(size_t done);

private:
    size_t total_;
    bool shown_;
};
