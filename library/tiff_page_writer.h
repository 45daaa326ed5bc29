// Writes a PDA page as one TIFF directory whose single strip holds the
// page's compressed bytes unchanged. Its resolution is the page's own, 1200
// over the divisor, not the whole dpi that the driver reports for it.
#pragma once

#include <string>

#include "page_image.h"
#include "tiff_handle.h"

// Adds the page as the next directory of a TIFF open for writing. "" or why not.
std::string WriteTiffPage(TIFF* tiff, const PageImage& page);
