/*
 * Turns a one-bit TIFF image into packed rows in which a set bit is black, and codes such rows as
 * bare Group 4 data. DecodeBitmap sizes the buffer, has the strips or tiles decoded into it and
 * then evens out the polarity; EncodeGroup4 goes through a TIFF made in memory. Failures come back
 * as text, and an empty text means success.
 */
#include "bitmap.h"

#include <algorithm>
#include <new>

#include "tiff_strip.h"

namespace {

// Pages larger than this many bytes of pixels are refused rather than decoded.
constexpr uint64_t kMaxBitmapBytes = uint64_t{1} << 31;

std::string DecodeStrips(TIFF* tiff, Bitmap& bitmap)
{
    uint32_t rowsPerStrip = bitmap.length;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
    // A missing tag reads as the largest 32-bit number, which becomes the page's length here: one
    // strip. A zero would keep the loop from advancing.
    rowsPerStrip = std::clamp<uint32_t>(rowsPerStrip, 1, bitmap.length);
    const size_t rowBytes = bitmap.RowBytes();
    for (uint32_t row = 0, strip = 0; row < bitmap.length; row += rowsPerStrip, ++strip) {
        // The last strip may be short: with 100 rows in strips of 64, the second has room for 36,
        // which keeps the decoder inside the buffer.
        size_t room = (std::min(rowsPerStrip, bitmap.length - row)) * rowBytes;
        if (TIFFReadEncodedStrip(tiff, strip, bitmap.bits.data() + row * rowBytes, static_cast<tmsize_t>(room)) < 0)
            return "cannot decode strip " + std::to_string(strip);
    }
    return "";
}

// Each tile is decoded into a scratch buffer and copied row by row, since tiles at the right and
// bottom edges reach past the page.
std::string DecodeTiles(TIFF* tiff, Bitmap& bitmap)
{
    uint32_t tileWidth = 0;
    uint32_t tileLength = 0;
    TIFFGetField(tiff, TIFFTAG_TILEWIDTH, &tileWidth);
    TIFFGetField(tiff, TIFFTAG_TILELENGTH, &tileLength);
    // A width divisible by 8 starts each tile on a byte boundary, so whole bytes can be copied
    // without shifting.
    if (tileWidth == 0 || tileLength == 0 || tileWidth % 8 != 0) return "the image has unusable tiles";
    const size_t tileRowBytes = tileWidth / 8;
    std::vector<uint8_t> tile(static_cast<size_t>(TIFFTileSize(tiff)));
    if (tile.size() < tileRowBytes * tileLength) return "the image has unusable tiles";
    const size_t rowBytes = bitmap.RowBytes();
    for (uint32_t y = 0; y < bitmap.length; y += tileLength) {
        for (uint32_t x = 0; x < bitmap.width; x += tileWidth) {
            if (TIFFReadTile(tiff, tile.data(), x, y, 0, 0) < 0)
                return "cannot decode the tile at " + std::to_string(x) + "," + std::to_string(y);
            // With rows of 125 bytes and tiles 256 pixels wide, the tile at x = 768 gives min(32,
            // 125 - 96) = 29 bytes.
            size_t copy = std::min(tileRowBytes, rowBytes - x / 8);
            for (uint32_t r = 0; r < tileLength && y + r < bitmap.length; ++r)
                std::copy_n(tile.data() + r * tileRowBytes, copy, bitmap.bits.data() + (y + r) * rowBytes + x / 8);
        }
    }
    return "";
}

} // namespace

// A returned text means failure; a decode that succeeds with warnings returns "" and leaves them
// in bitmap.damage.
std::string DecodeBitmap(TIFF* tiff, Bitmap& bitmap)
{
    uint16_t photometric = PHOTOMETRIC_MINISWHITE;
    TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &bitmap.width);
    TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &bitmap.length);
    TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &photometric);
    if (bitmap.RowBytes() * bitmap.length > kMaxBitmapBytes) return "the image is too large to decode";
    try {
        bitmap.bits.assign(bitmap.RowBytes() * bitmap.length, 0);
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
    // Inverted only after a successful decode: 0xF0 becomes 0x0F, so callers need not know the
    // file's polarity.
    if (photometric == PHOTOMETRIC_MINISBLACK)
        for (uint8_t& byte : bitmap.bits) byte = static_cast<uint8_t>(~byte);
    return "";
}

std::string EncodeGroup4(const Bitmap& bitmap, std::vector<uint8_t>& coded)
{
    std::vector<uint8_t> file;
    {
        // The handle closes at the end of this block, before the finished file is opened again for
        // reading.
        TiffHandle tiff = OpenTiffInMemory(file, "w");
        if (!tiff) return "cannot start a Group 4 coder";
        TIFFSetField(tiff.get(), TIFFTAG_IMAGEWIDTH, bitmap.width);
        TIFFSetField(tiff.get(), TIFFTAG_IMAGELENGTH, bitmap.length);
        TIFFSetField(tiff.get(), TIFFTAG_BITSPERSAMPLE, 1);
        TIFFSetField(tiff.get(), TIFFTAG_SAMPLESPERPIXEL, 1);
        TIFFSetField(tiff.get(), TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
        TIFFSetField(tiff.get(), TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
        TIFFSetField(tiff.get(), TIFFTAG_FILLORDER, FILLORDER_MSB2LSB);
        // One strip holds the whole page, so a single offset and count locate all of its coded
        // data.
        TIFFSetField(tiff.get(), TIFFTAG_ROWSPERSTRIP, std::max<uint32_t>(bitmap.length, 1));
        std::vector<uint8_t> rows = bitmap.bits; // the coder may work in the buffer it is given
        if (TIFFWriteEncodedStrip(tiff.get(), 0, rows.data(), static_cast<tmsize_t>(rows.size())) < 0 ||
            !TIFFWriteDirectory(tiff.get()))
            return "cannot code the page as Group 4 (" + TakeTiffError() + ")";
    }
    TiffHandle written = OpenTiffInMemory(file, "r");
    uint64_t offset = 0;
    uint64_t count = 0;
    if (!written || !StripLocation(written.get(), offset, count) || offset + count > file.size())
        return "cannot read back the Group 4 page";
    // Keeps the strip's bytes alone, without the TIFF header and directory; coded is left
    // untouched on failure.
    coded.assign(file.begin() + static_cast<ptrdiff_t>(offset), file.begin() + static_cast<ptrdiff_t>(offset + count));
    return "";
}
