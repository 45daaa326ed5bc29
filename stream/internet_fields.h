// The part of a stream record that belongs to internet streams.
#pragma once

#include <cstdint>

namespace platform { struct Module; }

struct InternetFields {
    platform::Module* library = nullptr; // this stream's reference to the internet library
    void* session = nullptr;             // cache session
    void* resource = nullptr;            // the opened URL; set marks an internet stream
    int32_t sequential = 0;              // 1 for ftp:, positioned by reading
    int32_t readPosition = 0;
    int32_t knownLength = 0;
};
