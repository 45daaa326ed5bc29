// The floor's calls made through the driver's default stream table instead of
// straight system calls: what the stream layer alone costs, without the format
// engine above it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// As FloorWritePage and FloorReadPage (syscall_floor.h), through the table's
// Create or Open, Write, Read, Seek and Close. 0, or the failing call's status.
int32_t StreamTableWritePage(const char* name, const uint8_t* data, size_t size, size_t hostBuffer);
int32_t StreamTableReadPage(const char* name, uint8_t* buffer, size_t hostBuffer,
                            std::vector<uint8_t>* copy = nullptr);
