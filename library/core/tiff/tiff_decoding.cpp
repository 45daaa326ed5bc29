/*
 * Turns the current directory of a TIFF into rows of one bit a pixel, eight pixels to a byte.
 * DecodeTiffRows asks BilevelPhotometric whether the bits need turning round, then lets libtiff
 * decode by scanlines or by tiles; both ways end in RowOut, which calls the caller's function once
 * a row. DecodeBitmap is such a caller and gathers the rows into one buffer. Failures travel back
 * as text, while libtiff's warning about the data, kept with the handle, becomes the damage.
 */
#include "tiff_decoding.h"

#include <algorithm>
#include <new>
#include <vector>

#include "tiff_facts.h"

namespace {

using RowTaker = std::function<void(std::span<const uint8_t> row)>;

// Pages larger than this many bytes of pixels are refused rather than decoded.
constexpr uint64_t kMaxBitmapBytes = uint64_t{1} << 31;

// Hands a row on, turned round for min-is-black.
class RowOut {
public:
    // Holds a reference to the caller's function, which must outlive this object.
    RowOut(const RowTaker& take, bool invert, size_t rowBytes) : take_(take), invert_(invert), row_(rowBytes) {}
    void Give(const uint8_t* bits)
    {
        for (size_t i = 0; i < row_.size(); ++i) row_[i] = invert_ ? static_cast<uint8_t>(~bits[i]) : bits[i];
        // The same buffer serves the next row, so a taker must copy whatever it keeps.
        take_(row_);
    }

private:
    const RowTaker& take_;
    bool invert_;
    std::vector<uint8_t> row_;
};

std::string DecodeStrips(TIFF* tiff, uint32_t length, size_t rowBytes, RowOut& out)
{
    const tmsize_t scanline = TIFFScanlineSize(tiff);
    // A scanline may be longer than the row, as Give reads only rowBytes of it, but a shorter one
    // would be read past its end.
    if (scanline <= 0 || static_cast<size_t>(scanline) < rowBytes) return "the image has unusable rows";
    std::vector<uint8_t> row(static_cast<size_t>(scanline));
    for (uint32_t y = 0; y < length; ++y) {
        if (TIFFReadScanline(tiff, row.data(), y, 0) < 0) return "cannot decode row " + std::to_string(y);
        out.Give(row.data());
    }
    return "";
}

// A band of tiles at a time: the rows that one row of tiles covers.
std::string DecodeTiles(TIFF* tiff, uint32_t width, uint32_t length, size_t rowBytes, RowOut& out)
{
    uint32_t tileWidth = 0;
    uint32_t tileLength = 0;
    TIFFGetField(tiff, TIFFTAG_TILEWIDTH, &tileWidth);
    TIFFGetField(tiff, TIFFTAG_TILELENGTH, &tileLength);
    // Tiles are joined by whole bytes, so a tile's width must be a multiple of 8 pixels. A zero
    // tile length would keep the loop below from advancing.
    if (tileWidth == 0 || tileLength == 0 || tileWidth % 8 != 0) return "the image has unusable tiles";
    const size_t tileRowBytes = tileWidth / 8;
    std::vector<uint8_t> tile(static_cast<size_t>(TIFFTileSize(tiff)));
    if (tile.size() < tileRowBytes * tileLength) return "the image has unusable tiles";
    for (uint32_t y = 0; y < length; y += tileLength) {
        // The last band may be cut short: 100 rows in tiles of 64 give bands of 64 and 36.
        const uint32_t rows = std::min(tileLength, length - y);
        std::vector<uint8_t> band(rows * rowBytes);
        for (uint32_t x = 0; x < width; x += tileWidth) {
            if (TIFFReadTile(tiff, tile.data(), x, y, 0, 0) < 0)
                return "cannot decode the tile at " + std::to_string(x) + "," + std::to_string(y);
            // The last tile across may reach beyond the image. With a width of 20 and tiles of 16,
            // a row has 3 bytes: the tile at 0 gives 2 and the tile at 16 gives min(2, 3 - 2) = 1.
            size_t copy = std::min(tileRowBytes, rowBytes - x / 8);
            for (uint32_t r = 0; r < rows; ++r)
                std::copy_n(tile.data() + r * tileRowBytes, copy, band.data() + r * rowBytes + x / 8);
        }
        for (uint32_t r = 0; r < rows; ++r) out.Give(band.data() + r * rowBytes);
    }
    return "";
}

} // namespace

std::string DecodeTiffRows(TIFF* tiff, const RowTaker& take, std::string& damage)
{
    const uint16_t photometric = BilevelPhotometric(tiff);
    uint32_t width = 0;
    uint32_t length = 0;
    TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &length);
    // Widened before the 7 is added, so that a width near the 32-bit limit does not wrap. A width
    // of 20 gives 27 / 8 = 3 bytes.
    const size_t rowBytes = (size_t{width} + 7) / 8;
    if (uint64_t{rowBytes} * length > kMaxBitmapBytes) return "the image is too large to decode";
    // The handle keeps only the first warning, so an older one left there would also hide the
    // decoder's own.
    TakeTiffWarning(tiff); // what was said before of the directory is no damage of the data
    RowOut out(take, photometric == PHOTOMETRIC_MINISBLACK, rowBytes);
    std::string problem;
    // Covers the caller's function too: a bitmap that runs out of memory while growing ends here
    // as a message.
    try {
        problem = TIFFIsTiled(tiff) ? DecodeTiles(tiff, width, length, rowBytes, out)
                                    : DecodeStrips(tiff, length, rowBytes, out);
    } catch (const std::bad_alloc&) {
        return "the image does not fit in memory";
    }
    damage = TakeTiffWarning(tiff);
    if (problem.empty()) return "";
    std::string cause = TakeTiffError(tiff);
    return cause.empty() ? problem : problem + " (" + cause + ")";
}

std::string DecodeBitmap(TIFF* tiff, lumpda::Bitmap& bitmap)
{
    uint32_t width = 0;
    uint32_t length = 0;
    TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &length);
    std::vector<uint8_t> bits;
    std::string damage;
    std::string problem = DecodeTiffRows(
        tiff, [&](std::span<const uint8_t> row) { bits.insert(bits.end(), row.begin(), row.end()); }, damage);
    // The bitmap is assigned only after every row has decoded, so a failure leaves the caller's as
    // it was.
    if (!problem.empty()) return problem;
    bitmap = lumpda::Bitmap(static_cast<int32_t>(width), static_cast<int32_t>(length), std::move(bits));
    bitmap.damage = std::move(damage);
    return "";
}
