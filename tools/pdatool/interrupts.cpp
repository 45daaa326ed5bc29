#include "interrupts.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <thread>

#include "unfinished_outputs.h"

void StopCleanlyOnSignals()
{
    sigset_t stopping;
    sigemptyset(&stopping);
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&stopping, signal);
    pthread_sigmask(SIG_BLOCK, &stopping, nullptr);
    // A plain thread rather than a handler: it may take locks and free nothing in haste.
    std::thread([stopping] {
        int signal = 0;
        while (sigwait(&stopping, &signal) != 0) {
        }
        unfinished_outputs::RemoveAllAndStop();
        _exit(128 + signal);
    }).detach();
}
