// A stream table that counts the calls the driver makes, wrapped around the
// table the instance started with. One counter set for the whole program: the
// benchmarks drive one instance at a time.
#pragma once

#include <cstdint>

#include "lumpda.h"

struct StreamCallCounts {
    int64_t opens = 0, creates = 0, closes = 0;
    int64_t reads = 0, writes = 0, seeks = 0;
    int64_t bytesRead = 0, bytesWritten = 0;
};

// An InstancePrepare (driver_host.h): reads the instance's table and installs
// the counting one in its place.
void InstallCountingStreams(PdaInstance instance);

StreamCallCounts& CountedStreamCalls();
