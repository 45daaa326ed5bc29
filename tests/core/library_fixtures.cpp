#include "library_fixtures.h"

#include <tiffio.h>

#include <cstdio>
#include <unistd.h>

#include "temp_dir.h"

namespace {

// libtiff opened on a file in a folder of its own, so that it is libtiff's
// reading and writing, not the library's, that the test compares with.
struct TiffFile {
    TempDir dir;
    std::string path = dir.File("page.tif");
};

void SetPageTags(TIFF* tiff, int32_t width, int32_t length, uint16_t compression, uint16_t fillOrder)
{
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(width));
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(length));
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 1);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, compression);
    if (compression == COMPRESSION_CCITTFAX3) TIFFSetField(tiff, TIFFTAG_GROUP3OPTIONS, 0);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
    TIFFSetField(tiff, TIFFTAG_FILLORDER, fillOrder);
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, static_cast<uint32_t>(length));
}

} // namespace

lumpda::Bitmap PatternBitmap(int32_t width, int32_t length, uint32_t seed)
{
    lumpda::Bitmap bitmap(width, length);
    for (int32_t y = 0; y < length; ++y)
        for (int32_t x = 0; x < width; ++x) {
            bool border = x == 0 || y == 0 || x == width - 1 || y == length - 1;
            bool stroke = (x + y * static_cast<int32_t>(seed)) % 37 < 3;
            bool run = (y / 5) % 3 == 0 && x > width / 3 && x < width / 3 + 11 + y % 7;
            bitmap.setInk(x, y, border || stroke || run);
        }
    return bitmap;
}

lumpda::Bitmap LibtiffDecode(const lumpda::PageAttributes& a, const std::vector<uint8_t>& data)
{
    TiffFile file;
    TIFF* out = TIFFOpen(file.path.c_str(), "w");
    SetPageTags(out, a.width, a.length, static_cast<uint16_t>(a.compression), static_cast<uint16_t>(a.fillOrder));
    TIFFWriteRawStrip(out, 0, const_cast<uint8_t*>(data.data()), static_cast<tmsize_t>(data.size()));
    TIFFClose(out);
    TIFF* in = TIFFOpen(file.path.c_str(), "rc");
    std::vector<uint8_t> bits((static_cast<size_t>(a.width) + 7) / 8 * static_cast<size_t>(a.length));
    TIFFReadEncodedStrip(in, 0, bits.data(), static_cast<tmsize_t>(bits.size()));
    TIFFClose(in);
    return lumpda::Bitmap(a.width, a.length, std::move(bits));
}

std::vector<uint8_t> LibtiffEncode(const lumpda::Bitmap& bitmap, lumpda::Compression compression, int fillOrder)
{
    TiffFile file;
    TIFF* out = TIFFOpen(file.path.c_str(), "w");
    SetPageTags(out, bitmap.width(), bitmap.length(), static_cast<uint16_t>(compression), static_cast<uint16_t>(fillOrder));
    std::vector<uint8_t> rows = bitmap.bits();
    TIFFWriteEncodedStrip(out, 0, rows.data(), static_cast<tmsize_t>(rows.size()));
    TIFFClose(out);
    TIFF* in = TIFFOpen(file.path.c_str(), "rc");
    std::vector<uint8_t> data(static_cast<size_t>(TIFFRawStripSize(in, 0)));
    // The raw read gives the bytes as stored; libtiff reverses none for CCITT data.
    uint64_t* offsets = nullptr;
    TIFFGetField(in, TIFFTAG_STRIPOFFSETS, &offsets);
    FILE* raw = std::fopen(file.path.c_str(), "rb");
    std::fseek(raw, static_cast<long>(offsets[0]), SEEK_SET);
    size_t got = std::fread(data.data(), 1, data.size(), raw);
    data.resize(got);
    std::fclose(raw);
    TIFFClose(in);
    return data;
}

void WriteBilevelTiff(const std::string& path, const lumpda::Bitmap& bitmap, bool minIsBlack, float dpi)
{
    TIFF* tiff = TIFFOpen(path.c_str(), "w");
    SetPageTags(tiff, bitmap.width(), bitmap.length(), COMPRESSION_NONE, FILLORDER_MSB2LSB);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, minIsBlack ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_MINISWHITE);
    TIFFSetField(tiff, TIFFTAG_XRESOLUTION, dpi);
    TIFFSetField(tiff, TIFFTAG_YRESOLUTION, dpi);
    TIFFSetField(tiff, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    std::vector<uint8_t> rows = bitmap.bits();
    if (minIsBlack)
        for (uint8_t& byte : rows) byte = static_cast<uint8_t>(~byte);
    TIFFWriteEncodedStrip(tiff, 0, rows.data(), static_cast<tmsize_t>(rows.size()));
    TIFFClose(tiff);
}

lumpda::Page G4Page(const lumpda::Bitmap& bitmap)
{
    return {lumpda::AttributesFor(bitmap, lumpda::Divisor(4)), lumpda::EncodeGroup4(bitmap)};
}
