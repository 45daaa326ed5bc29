// An in-memory stream table for tests: named byte buffers in this process,
// reached through an IOFns table with the contract of the default table
// (handles above 0, Write 0 or a negative status, Read the count moved).
//
// The table's functions are plain C slots, so the store is process-wide:
// call MemoryStreams::Clear() at the start of each test.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "lumpda_iofns.h"

namespace MemoryStreams {

using Bytes = std::vector<uint8_t>;

// Arguments of the last Open and Create calls, for tests of how the driver calls them.
struct LastCall {
    std::string name;
    int32_t user = 0;
    const char* base = nullptr;
    uint32_t word = 0; // Open's mode or Create's attributes
    int calls = 0;
};

const IOFns& Table();
void Clear();                                    // forgets every buffer, handle and call
void Put(const std::string& name, const Bytes& bytes);
bool Exists(const std::string& name);
Bytes Get(const std::string& name);              // empty when there is none
int OpenCount();                                 // handles not yet closed
const LastCall& LastOpen();
const LastCall& LastCreate();

} // namespace MemoryStreams
