// Decoding the pixels of any bilevel TIFF page through libtiff.
#pragma once

#include <string>

#include "lumpda.hpp"
#include "tiff_handle.h"

// Decodes the current directory of a bilevel TIFF, strips or tiles, any
// compression libtiff reads, min-is-black turned to 1 = ink. "" or why not;
// the bitmap's damage tells what the decoder read past.
std::string DecodeBitmap(TIFF* tiff, lumpda::Bitmap& bitmap);
