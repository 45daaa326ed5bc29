// The files that the read benchmarks read, PDA and TIFF alike laid down with
// one write(2) into a new file: the page cache then holds them alike (a file
// written in small pieces sits in small folios, which read slower).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Replaces the file with one holding bytes, written with one call. 0, or -1.
int LayDownFile(const char* path, const std::vector<uint8_t>& bytes);

// The fax page's PDA file as the driver writes it for hostBuffer bytes per call.
int WritePdaInput(const char* path, const uint8_t* data, size_t size, size_t hostBuffer);

// The same page bytes as the one raw strip of a Group 4 TIFF made by libtiff.
int WriteTiffInput(const char* path, const uint8_t* data, size_t size);
