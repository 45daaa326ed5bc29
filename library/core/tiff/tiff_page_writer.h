// Writes a PDA page as one TIFF directory whose single strip holds the
// page's compressed bytes unchanged, at the page's exact resolution,
// 1200 / divisor dots per inch.
#pragma once

#include <span>
#include <string>

#include "lumpda.hpp"
#include "tiff_handle.h"

// Why a TIFF page cannot carry a page of these attributes, or "".
std::string TiffPageRefusal(const lumpda::PageAttributes& attributes);

// Adds the page as the next directory of a TIFF open for writing. "" or why
// not (the refusal above, before anything is written).
std::string WriteTiffPage(TIFF* tiff, const lumpda::PageAttributes& attributes, std::span<const uint8_t> data);
