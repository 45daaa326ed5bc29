// The plain system-call baseline: the page's file moved with read(2) and
// write(2) on a descriptor in pieces of 64 KiB (the driver's buffer), with no
// format work at all. No driver that moves the same bytes through a buffer of
// that size can make fewer calls; driver / plain is what the engine costs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Creates the file (it must not exist) and writes bytes into it. 0, or -1.
int PlainWriteFile(const char* path, const std::vector<uint8_t>& bytes);

// Reads the file to its end (a read that returns 0) into a 64 KiB buffer.
// The bytes read, or -1.
int64_t PlainReadFile(const char* path);
