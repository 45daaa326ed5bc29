// The stored bytes of a TIFF's single strip, exactly as they lie in the file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tiff_handle.h"

// Where strip 0 lies: offset and byte count. False when the TIFF has none.
bool StripLocation(TIFF* tiff, uint64_t& offset, uint64_t& count);

// Reads strip 0 of a TIFF of the library's, byte for byte as stored
// (libtiff's raw reads may reverse the bits of uncompressed data). "" or why not.
std::string ReadStoredStrip(TIFF* tiff, std::vector<uint8_t>& bytes);
