// pdatool stopped by SIGINT, SIGTERM or SIGHUP removes the outputs it has
// in progress under a hidden name and exits with 128 + the signal. (Unnamed
// outputs need nothing: they vanish with the process.) A command may stop
// in its own way instead, as serve does.
#pragma once

#include <functional>

// Call before any other thread starts: the signals are taken by a thread of
// their own, and every other thread keeps them blocked.
void StopCleanlyOnSignals();

// While a StoppingInPlace lives, the first of those signals calls `stop` with
// it (on the signals' thread) in place of exiting; the command then ends and
// returns signal() + 128. A second signal exits at once.
class StoppingInPlace {
public:
    explicit StoppingInPlace(std::function<void(int signal)> stop);
    ~StoppingInPlace(); // after it, a signal exits again
    StoppingInPlace(const StoppingInPlace&) = delete;
    StoppingInPlace& operator=(const StoppingInPlace&) = delete;

    // The signal that stopped the command, 0 when none came.
    int signal() const;
};
