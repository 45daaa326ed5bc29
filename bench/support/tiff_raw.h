// Baseline (b): the same page bytes as the one raw strip of a Group 4 TIFF,
// through libtiff's raw strip calls.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Creates the TIFF and appends the bytes to its strip hostBuffer bytes per
// TIFFWriteRawStrip call. 0, or -1.
int TiffWritePage(const char* path, const uint8_t* data, size_t size, size_t hostBuffer);

// How TIFFOpen reaches the file for reading: libtiff maps it into memory by
// default; "rm" makes it read(2) like the driver.
enum class TiffAccess { mapped, read };

// Opens the TIFF and reads its whole strip with one TIFFReadRawStrip into
// buffer, which must hold capacity bytes. The strip's size, or -1.
int64_t TiffReadPage(const char* path, uint8_t* buffer, size_t capacity, TiffAccess access = TiffAccess::mapped);
