/*
 * Decodes a bilevel page into one packed bitmap with 1 as ink. DecodeBitmap checks the size,
 * allocates zeroed rows, then lets DecodeStrips or DecodeTiles fill them in place. Both return an
 * empty string on success or the reason they stopped. The warning and error texts come from state
 * kept outside this code, so they are taken at set points around the decoding.
 */
#include "tiff_decoding.h"

#include <algorithm>
#include <new>

#include "tiff_facts.h"

namespace {

// Pages larger than this many bytes of pixels are refused rather than decoded.
constexpr uint64_t kMaxBitmapBytes = uint64_t{1} << 31;

std::string DecodeStrips(TIFF* tiff, lumpda::Bitmap& bitmap)
{
    const auto length = static_cast<uint32_t>(bitmap.length);
    uint32_t rowsPerStrip = length;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
    // An absent tag reads as the largest 32-bit value, meaning one strip for the whole image. The
    // clamp brings that down to length, and the lower bound of 1 keeps the loop advancing.
    rowsPerStrip = std::clamp<uint32_t>(rowsPerStrip, 1, length);
    const size_t rowBytes = bitmap.rowBytes();
    for (uint32_t row = 0, strip = 0; row < length; row += rowsPerStrip, ++strip) {
        // The last strip may be short: 1000 rows in strips of 300 leave 100 for strip 3, so the
        // decoder gets no room past the bitmap's end.
        size_t room = (std::min(rowsPerStrip, length - row)) * rowBytes;
        if (TIFFReadEncodedStrip(tiff, strip, bitmap.bits.data() + row * rowBytes, static_cast<tmsize_t>(room)) < 0)
            return "cannot decode strip " + std::to_string(strip);
    }
    return "";
}

std::string DecodeTiles(TIFF* tiff, lumpda::Bitmap& bitmap)
{
    uint32_t tileWidth = 0;
    uint32_t tileLength = 0;
    TIFFGetField(tiff, TIFFTAG_TILEWIDTH, &tileWidth);
    TIFFGetField(tiff, TIFFTAG_TILELENGTH, &tileLength);
    // Whole-byte tile widths let each tile start on a byte boundary, so rows can be copied without
    // shifting bits.
    if (tileWidth == 0 || tileLength == 0 || tileWidth % 8 != 0) return "the image has unusable tiles";
    const size_t tileRowBytes = tileWidth / 8;
    std::vector<uint8_t> tile(static_cast<size_t>(TIFFTileSize(tiff)));
    if (tile.size() < tileRowBytes * tileLength) return "the image has unusable tiles";
    const size_t rowBytes = bitmap.rowBytes();
    const auto width = static_cast<uint32_t>(bitmap.width);
    const auto length = static_cast<uint32_t>(bitmap.length);
    for (uint32_t y = 0; y < length; y += tileLength) {
        for (uint32_t x = 0; x < width; x += tileWidth) {
            if (TIFFReadTile(tiff, tile.data(), x, y, 0, 0) < 0)
                return "cannot decode the tile at " + std::to_string(x) + "," + std::to_string(y);
            // The right-hand tile may reach past the row. With 13-byte rows and 64-pixel tiles,
            // the tile at x = 64 copies min(8, 13 - 8) = 5 bytes. Rows below the image are dropped
            // by the loop's second condition.
            size_t copy = std::min(tileRowBytes, rowBytes - x / 8);
            for (uint32_t r = 0; r < tileLength && y + r < length; ++r)
                std::copy_n(tile.data() + r * tileRowBytes, copy, bitmap.bits.data() + (y + r) * rowBytes + x / 8);
        }
    }
    return "";
}

} // namespace

std::string DecodeBitmap(TIFF* tiff, lumpda::Bitmap& bitmap)
{
    const uint16_t photometric = BilevelPhotometric(tiff);
    uint32_t width = 0;
    uint32_t length = 0;
    TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &length);
    // Computed in 64 bits, where the product of two 32-bit sizes cannot wrap, and before anything
    // is allocated.
    if ((uint64_t{width} + 7) / 8 * length > kMaxBitmapBytes) return "the image is too large to decode";
    bitmap.width = static_cast<int32_t>(width);
    bitmap.length = static_cast<int32_t>(length);
    try {
        bitmap.bits.assign(bitmap.rowBytes() * bitmap.length, 0);
    } catch (const std::bad_alloc&) {
        return "the image does not fit in memory";
    }
    TakeTiffWarning(); // what was said before of the directory is no damage of the data
    std::string problem = TIFFIsTiled(tiff) ? DecodeTiles(tiff, bitmap) : DecodeStrips(tiff, bitmap);
    bitmap.damage = TakeTiffWarning();
    if (!problem.empty()) {
        std::string cause = TakeTiffError();
        return cause.empty() ? problem : problem + " (" + cause + ")";
    }
    // Inverts whole bytes, so 0xF0 becomes 0x0F and padding bits at a row's end flip too.
    if (photometric == PHOTOMETRIC_MINISBLACK)
        for (uint8_t& byte : bitmap.bits) byte = static_cast<uint8_t>(~byte);
    return "";
}
