// A counting heap: the program's malloc family, replaced by one that keeps the
// bytes in use and their peak, for every allocation of the process (operator
// new, the driver's records, the tag library, libtiff).
#pragma once

#include <cstdint>

struct HeapFigures {
    int64_t inUse;
    int64_t peak;
};

HeapFigures CurrentHeap();

// Starts a new peak from what is in use now.
void ResetHeapPeak();
