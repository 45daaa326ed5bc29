// The part of a stream record that belongs to internet streams.
#pragma once

#include <cstdint>

#include "lumnet.h"

namespace platform { struct Module; }

struct InternetFields {
    platform::Module* library = nullptr; // this stream's reference to the internet library
    LumNetHandle* session = nullptr;     // cache session
    LumNetHandle* resource = nullptr;    // the opened URL; set marks an internet stream
    decltype(&LumNetReadFile) readFileFn = nullptr;             // looked up at the first read
    decltype(&LumNetSetFilePointer) setFilePointerFn = nullptr; // looked up at the first seek
    int32_t sequential = 0;              // 1 for ftp:, positioned by reading
    int32_t readPosition = 0;            // of a sequential stream
    int32_t knownLength = 0;             // of a sequential stream once read to its end; 0 until then
    bool lost = false;                   // a reopen failed: the stream refuses every operation
};
