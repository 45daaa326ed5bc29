// The stored bytes of a TIFF's single strip, exactly as they lie in the file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tiff_handle.h"

// Where strip 0 lies: offset and byte count. False when the TIFF has none.
bool StripLocation(TIFF* tiff, uint64_t& offset, uint64_t& count);

// Reads strip 0 of a TIFF opened from a file, byte for byte as stored (libtiff's
// raw reads may reverse the bits of uncompressed data). "" or why not.
std::string ReadStoredStrip(TIFF* tiff, std::vector<uint8_t>& bytes);
// The same for a TIFF opened on the bytes of `file`.
std::string ReadStoredStrip(TIFF* tiff, const std::vector<uint8_t>& file, std::vector<uint8_t>& bytes);
