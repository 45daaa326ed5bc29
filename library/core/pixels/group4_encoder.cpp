// Group 4 coding: libtiff's coder writes a one-strip TIFF in memory a row at
// a time, and the strip's bytes are the page's data.
#include <algorithm>

#include "group4_writer.h"
#include "lumpda.hpp"
#include "tiff_strip.h"

namespace {

constexpr tmsize_t kCodedBufferSize = 64 * 1024;

} // namespace

// tiff_ writes into file_ from its opening on, so file_ has to be declared, and thus constructed,
// before it.
Group4Writer::Group4Writer(int32_t width, int32_t length)
    : tiff_(OpenTiffInMemory(file_, "w")), row_((static_cast<size_t>(width) + 7) / 8)
{
    if (!tiff_) throw lumpda::Error(ERR_NO_MEMORY, "", "cannot start a Group 4 coder", tiff_.TakeError());
    TIFF* tiff = tiff_.get();
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(width));
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(length));
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 1);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
    // With this setting a 1 bit is black, which agrees with the rows given to Add, where 1 is ink.
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
    TIFFSetField(tiff, TIFFTAG_FILLORDER, FILLORDER_MSB2LSB);
    // As many rows in a strip as the page has make a single strip, so Finish finds the whole page
    // in one piece.
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, static_cast<uint32_t>(length));
    // libtiff would make room for the strip's uncompressed size; the coded
    // bytes go out whenever this much has gathered.
    if (!TIFFWriteBufferSetup(tiff, nullptr, kCodedBufferSize))
        throw lumpda::Error(ERR_NO_MEMORY, "", "cannot start a Group 4 coder", tiff_.TakeError());
}

void Group4Writer::Add(std::span<const uint8_t> row)
{
    std::copy_n(row.begin(), std::min(row.size(), row_.size()), row_.begin());
    // next_ numbers the rows in the order of the calls, so they must be added from the top down.
    if (TIFFWriteScanline(tiff_.get(), row_.data(), next_++, 0) < 0)
        throw lumpda::Error(ERR_NO_MEMORY, "", "cannot code the page as Group 4", tiff_.TakeError());
}

std::vector<uint8_t> Group4Writer::Finish()
{
    // Writes out the coded bytes still held back, and the directory without which the file could
    // not be read again.
    if (!TIFFWriteDirectory(tiff_.get()))
        throw lumpda::Error(ERR_NO_MEMORY, "", "cannot code the page as Group 4", tiff_.TakeError());
    // The writing handle is closed before file_ is opened for reading. This uses the writer up:
    // Add and Finish cannot follow.
    tiff_.reset();
    TiffHandle written = OpenTiffInMemory(file_, "r");
    std::vector<uint8_t> coded;
    std::string problem = written ? ReadStoredStrip(written.get(), coded) : written.TakeError();
    if (!problem.empty()) throw lumpda::Error(ERR_BAD_FORMAT, "", "cannot read back the Group 4 page", problem);
    return coded;
}

namespace lumpda {

std::vector<uint8_t> EncodeGroup4(const Bitmap& bitmap)
{
    // A bitmap may have no pixels, but a Group 4 page may not, so this is refused before a coder
    // is started.
    if (bitmap.width() < 1 || bitmap.length() < 1)
        throw Error(ERR_INVALID_PARAMETER, "", "cannot code a bitmap of " + std::to_string(bitmap.width()) + " by " +
                                                   std::to_string(bitmap.length()) + " pixels as Group 4");
    Group4Writer writer(bitmap.width(), bitmap.length());
    for (int32_t y = 0; y < bitmap.length(); ++y) writer.Add(bitmap.row(y));
    return writer.Finish();
}

} // namespace lumpda
