// Writes a bilevel page as an 8-bit grey PNG with libpng, scaled by a factor,
// a row at a time as the page decodes: below 1 each output pixel is the
// average of the pixels it covers, above 1 pixels are repeated. It holds one
// page row and one output row, never the page.
#pragma once

#include <string>

#include "lumpda.hpp"

// The largest number of output pixels a render makes.
constexpr double kMaxRenderPixels = 1u << 30;

// Decodes the rows and writes the PNG through the descriptor (an
// OutputFile's), which stays open, with the page's resolution times the
// scale as its pixel size (pHYs). "" or why not; the decoder's damage stays
// in `rows`. Throws the decoder's lumpda::Error.
std::string WritePng(lumpda::RowDecoder& rows, double scale, double dpi, int fd);
