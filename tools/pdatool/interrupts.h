// pdatool stopped by SIGINT, SIGTERM or SIGHUP removes the outputs it has
// in progress under a hidden name and exits with 128 + the signal. (Unnamed
// outputs need nothing: they vanish with the process.)
#pragma once

// Call before any other thread starts: the signals are taken by a thread of
// their own, and every other thread keeps them blocked.
void StopCleanlyOnSignals();
