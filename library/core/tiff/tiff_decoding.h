// Decoding the pixels of any bilevel TIFF page through libtiff, a row at a
// time, so that a caller holds what it keeps and the data backs every row.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "lumpda.hpp"
#include "tiff_handle.h"

// Decodes the current directory of a bilevel TIFF, strips or tiles, any
// compression libtiff reads, and hands each row to `take` top to bottom,
// 1 = ink (min-is-black turned round). "" or why not; `damage` gets what the
// decoder read past ("" when nothing).
std::string DecodeTiffRows(TIFF* tiff, const std::function<void(std::span<const uint8_t> row)>& take,
                           std::string& damage);

// The whole page as a bitmap, grown as its rows decode. "" or why not.
std::string DecodeBitmap(TIFF* tiff, lumpda::Bitmap& bitmap);
