// What went wrong in a conversation with the driver: the step, in words, and
// the status the driver gave for it.
#pragma once

#include <cstdint>

struct PdaFailure {
    const char* step = nullptr; // "open the document", ...; null when nothing failed
    int32_t status = 0;
    const char* detail = nullptr; // what the system says of a local file, when it helps

    explicit operator bool() const { return step != nullptr; }
};
