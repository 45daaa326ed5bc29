// Writes a PDA page as one TIFF directory whose single strip holds the
// page's compressed bytes unchanged, at the page's exact resolution,
// 1200 / divisor dots per inch.
#pragma once

#include <span>
#include <string>

#include "lumpda.hpp"
#include "tiff_handle.h"

// Adds the page as the next directory of a TIFF open for writing. "" or why not.
std::string WriteTiffPage(TIFF* tiff, const lumpda::PageAttributes& attributes, std::span<const uint8_t> data);
