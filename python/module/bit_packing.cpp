/*
 * Converts between packed ink rows and one byte per pixel: unpacking copies eight bools at a time
 * from a table built at compile time, packing sets single bits.
 */
#include "bit_packing.h"

#include <array>
#include <cstring>

namespace {

// The eight bools of each byte value, most significant bit first.
using EightPixels = std::array<bool, 8>;

// Value 0xA0 gives true, false, true, then five times false.
constexpr std::array<EightPixels, 256> MakeUnpackTable()
{
    std::array<EightPixels, 256> table{};
    for (int value = 0; value < 256; ++value)
        for (int bit = 0; bit < 8; ++bit) table[value][bit] = (value >> (7 - bit)) & 1;
    return table;
}

constexpr std::array<EightPixels, 256> kUnpackTable = MakeUnpackTable();

} // namespace

void UnpackInkRow(const uint8_t* row, size_t width, bool* pixels)
{
    const size_t wholeBytes = width / 8;
    for (size_t i = 0; i < wholeBytes; ++i)
        if (row[i] != 0) std::memcpy(pixels + i * 8, kUnpackTable[row[i]].data(), 8);
    // Copies only the bools that belong to the row: width 10 takes one whole byte and then 2
    // pixels. A width divisible by 8 never reads row[wholeBytes].
    if (size_t rest = width % 8; rest != 0 && row[wholeBytes] != 0)
        std::memcpy(pixels + wholeBytes * 8, kUnpackTable[row[wholeBytes]].data(), rest);
}

void PackPixels(const uint8_t* pixels, ptrdiff_t rowStride, ptrdiff_t columnStride, lumpda::Bitmap& bitmap)
{
    for (int32_t y = 0; y < bitmap.length(); ++y) {
        // Strides are signed, so a reversed view steps backwards through memory.
        const uint8_t* in = pixels + y * rowStride;
        uint8_t* row = bitmap.row(y).data();
        for (int32_t x = 0; x < bitmap.width(); ++x, in += columnStride)
            if (*in) row[x / 8] |= static_cast<uint8_t>(0x80u >> (x % 8));
    }
}
