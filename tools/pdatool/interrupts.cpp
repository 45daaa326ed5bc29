#include "interrupts.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <mutex>
#include <thread>

#include "unfinished_outputs.h"

namespace {

// The command's own way of stopping, and the signal that called it.
std::mutex stoppingMutex;
std::function<void(int)> stoppingInPlace;
int stoppedBy = 0;

// True when the command's own way took the signal.
bool StopInPlace(int signal)
{
    std::lock_guard lock(stoppingMutex);
    if (!stoppingInPlace || stoppedBy != 0) return false;
    stoppedBy = signal;
    stoppingInPlace(signal);
    return true;
}

} // namespace

void StopCleanlyOnSignals()
{
    sigset_t stopping;
    sigemptyset(&stopping);
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&stopping, signal);
    pthread_sigmask(SIG_BLOCK, &stopping, nullptr);
    // A plain thread rather than a handler: it may take locks and free nothing in haste.
    std::thread([stopping] {
        for (;;) {
            int signal = 0;
            while (sigwait(&stopping, &signal) != 0) {
            }
            if (StopInPlace(signal)) continue;
            unfinished_outputs::RemoveAllAndStop();
            _exit(128 + signal);
        }
    }).detach();
}

StoppingInPlace::StoppingInPlace(std::function<void(int)> stop)
{
    std::lock_guard lock(stoppingMutex);
    stoppingInPlace = std::move(stop);
    stoppedBy = 0;
}

StoppingInPlace::~StoppingInPlace()
{
    std::lock_guard lock(stoppingMutex);
    stoppingInPlace = nullptr;
}

int StoppingInPlace::signal() const
{
    std::lock_guard lock(stoppingMutex);
    return stoppedBy;
}
