// Bitmap: a size fixed when it is made and bits that always hold it; every
// row and pixel asked for is checked against that size.
#include <new>

#include "lumpda.hpp"

namespace lumpda {

namespace {

std::string SizeText(int32_t width, int32_t length)
{
    return std::to_string(width) + " by " + std::to_string(length) + " pixels";
}

void CheckSize(int32_t width, int32_t length)
{
    // Zero is allowed on either side and gives a bitmap without pixels.
    if (width < 0 || length < 0) throw Error(ERR_INVALID_PARAMETER, "", "cannot make a bitmap of " + SizeText(width, length));
}

} // namespace

Bitmap::Bitmap(int32_t width, int32_t length)
{
    CheckSize(width, length);
    // The size is set before rowBytes() is asked for, which depends on it.
    width_ = width;
    length_ = length;
    try {
        bits_.assign(rowBytes() * static_cast<size_t>(length), 0);
    } catch (const std::bad_alloc&) {
        throw Error(ERR_NO_MEMORY, "", "cannot make a bitmap of " + SizeText(width, length));
    }
}

Bitmap::Bitmap(int32_t width, int32_t length, std::vector<uint8_t> bits)
{
    CheckSize(width, length);
    width_ = width;
    length_ = length;
    // The bytes must match the size exactly; too many are refused just as too few are.
    if (bits.size() != rowBytes() * static_cast<size_t>(length))
        throw Error(ERR_INVALID_PARAMETER, "", "cannot make a bitmap of " + SizeText(width, length),
                    std::to_string(bits.size()) + " bytes are not " + std::to_string(length) + " rows of " +
                        std::to_string(rowBytes()));
    bits_ = std::move(bits);
    // Clears the padding bits after the last pixel of each row. A width of 10 takes 2 bytes and
    // leaves 6 spare bits, so the mask is 0xC0 and keeps pixels 8 and 9. A width of 0 leaves none,
    // so back() is not called on an empty row.
    if (const int spare = static_cast<int>(rowBytes() * 8 - static_cast<size_t>(width)); spare > 0)
        for (int32_t y = 0; y < length; ++y) row(y).back() &= static_cast<uint8_t>(0xFF << spare);
}

void Bitmap::CheckRow(int32_t y) const
{
    if (y < 0 || y >= length_)
        throw Error(ERR_INVALID_PARAMETER, "", "no row " + std::to_string(y) + " in a bitmap of " +
                                                   SizeText(width_, length_));
}

void Bitmap::CheckPixel(int32_t x, int32_t y) const
{
    if (x < 0 || x >= width_ || y < 0 || y >= length_)
        throw Error(ERR_INVALID_PARAMETER, "", "no pixel " + std::to_string(x) + ", " + std::to_string(y) +
                                                   " in a bitmap of " + SizeText(width_, length_));
}

// The span is a view into bits_ and not a copy: writing through it changes the bitmap, and it must
// not outlive that storage.
std::span<uint8_t> Bitmap::row(int32_t y)
{
    CheckRow(y);
    return {bits_.data() + static_cast<size_t>(y) * rowBytes(), rowBytes()};
}

std::span<const uint8_t> Bitmap::row(int32_t y) const
{
    CheckRow(y);
    return {bits_.data() + static_cast<size_t>(y) * rowBytes(), rowBytes()};
}

bool Bitmap::ink(int32_t x, int32_t y) const
{
    CheckPixel(x, y);
    // The leftmost pixel is the highest bit of its byte: x = 10 lies in byte 1 of the row and is
    // shifted down by 5.
    return (bits_[static_cast<size_t>(y) * rowBytes() + static_cast<size_t>(x) / 8] >> (7 - x % 8)) & 1;
}

void Bitmap::setInk(int32_t x, int32_t y, bool on)
{
    CheckPixel(x, y);
    uint8_t& byte = bits_[static_cast<size_t>(y) * rowBytes() + static_cast<size_t>(x) / 8];
    // The same order as in ink(): x = 10 gives the mask 0x20.
    const auto bit = static_cast<uint8_t>(0x80 >> (x % 8));
    byte = on ? static_cast<uint8_t>(byte | bit) : static_cast<uint8_t>(byte & ~bit);
}

} // namespace lumpda
