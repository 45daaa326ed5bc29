// A bilevel page in pixels: rows of packed bits, most significant bit first,
// a set bit for black (the min-is-white sense a PDA page has).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tiff_handle.h"

struct Bitmap {
    uint32_t width = 0;
    uint32_t length = 0;
    std::vector<uint8_t> bits;
    // What the decoder met in data it still read past (a premature end, a row
    // of the wrong length), so that some pixels may be missing; "" when nothing.
    std::string damage;

    size_t RowBytes() const { return (static_cast<size_t>(width) + 7) / 8; }
    bool IsBlack(uint32_t x, uint32_t y) const
    {
        return (bits[y * RowBytes() + x / 8] >> (7 - x % 8)) & 1;
    }
};

// Decodes the current directory of a bilevel TIFF, strips or tiles, any
// compression libtiff reads, min-is-black turned to black-is-set. "" or why not.
std::string DecodeBitmap(TIFF* tiff, Bitmap& bitmap);

// Codes the bitmap as CCITT Group 4, fill order 1, one strip. "" or why not.
std::string EncodeGroup4(const Bitmap& bitmap, std::vector<uint8_t>& coded);
