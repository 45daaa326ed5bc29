// The record behind every handle of the default stream table.
#pragma once

#include <cstdint>

#include "internet_fields.h"

struct StreamScheme;
namespace platform { struct File; }

constexpr int kStreamNameCapacity = 264;  // the name and its terminator
constexpr int kWorkingNameCapacity = 1024; // names handed to Create, Open and Delete

struct StreamRecord {
    const StreamScheme* scheme = nullptr; // set: a module stream
    int16_t moduleStream = 0;             // the module's handle (its low 16 bits)
    platform::File* file = nullptr;       // the open local file; null when none is owned
    InternetFields internet;              // set resource: an internet stream
    int32_t writePending = 0;             // opened for writing, held for reading until the first Write
    char streamName[kStreamNameCapacity] = {};
    uint32_t savedAccess = 0;
    uint32_t savedShare = 0;
};
