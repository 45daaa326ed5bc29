// Decodes a PDA page's compressed bytes into pixels through libtiff.
#pragma once

#include <string>

#include "bitmap.h"
#include "page_image.h"

// "" or why the data does not decode.
std::string DecodePage(const PageImage& page, Bitmap& bitmap);
