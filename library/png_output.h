// Writes a bilevel page as an 8-bit grey PNG with libpng, scaled by a factor:
// below 1 each output pixel is the average of the pixels it covers, above 1
// pixels are repeated.
#pragma once

#include <string>

#include "bitmap.h"

// The largest number of output pixels a render makes.
constexpr double kMaxRenderPixels = 1u << 30;

// Writes the PNG through the descriptor (an OutputFile's), which stays open.
// "" or why not.
std::string WritePng(const Bitmap& page, double scale, int fd);
