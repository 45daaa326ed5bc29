// Baseline (a): the same file moved with plain write(2) and read(2) calls in
// the pieces the format dictates, with no layer in between. This is the floor
// for an unbuffered stream layer under the driver.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Writes the fax page's file as the driver does: the first page header record,
// each host call's bytes as chunks (a 4-digit length, then at most 2048 payload
// bytes, one call each), the end-of-data and end-of-page marks, and the final
// page header record in place. The file is byte for byte the driver's.
// 0, or -1 with errno set.
int FloorWritePage(const char* path, const uint8_t* data, size_t size, size_t hostBuffer);

// Reads the page back as the driver does: the 26-byte page header record one
// byte per call, a seek to the end and one back to the data, then per chunk one
// byte, three bytes and the payload, the payload in pieces that fit what is
// left of the host buffer. With copy, appends every payload byte to it.
// 0, or -1 with errno set (EPROTO for a malformed file).
int FloorReadPage(const char* path, uint8_t* buffer, size_t hostBuffer, std::vector<uint8_t>* copy = nullptr);
