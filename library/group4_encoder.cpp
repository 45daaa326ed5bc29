// EncodeGroup4: libtiff's Group 4 coder writes the bitmap as a one-strip TIFF
// in memory, and the strip's bytes are the page's data.
#include <algorithm>

#include "lumpda.hpp"
#include "tiff_handle.h"
#include "tiff_strip.h"

namespace lumpda {

std::vector<uint8_t> EncodeGroup4(const Bitmap& bitmap)
{
    // The bits must fill the rows exactly, because the strip write below passes the buffer's whole
    // size to libtiff.
    if (bitmap.width < 1 || bitmap.length < 1 || bitmap.bits.size() != bitmap.rowBytes() * bitmap.length)
        throw Error(ERR_INVALID_PARAMETER, "", "cannot code a bitmap of " + std::to_string(bitmap.width) + " by " +
                                                   std::to_string(bitmap.length) + " pixels in " +
                                                   std::to_string(bitmap.bits.size()) + " bytes as Group 4");
    std::vector<uint8_t> file;
    {
        // The handle lives in its own scope so that the TIFF is closed, and so complete in `file`,
        // before it is opened again for reading. `file` is declared outside because it must
        // outlive the handle.
        TiffHandle tiff = OpenTiffInMemory(file, "w");
        if (!tiff) throw Error(ERR_NO_MEMORY, "", "cannot start a Group 4 coder", TakeTiffError());
        TIFFSetField(tiff.get(), TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(bitmap.width));
        TIFFSetField(tiff.get(), TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(bitmap.length));
        TIFFSetField(tiff.get(), TIFFTAG_BITSPERSAMPLE, 1);
        TIFFSetField(tiff.get(), TIFFTAG_SAMPLESPERPIXEL, 1);
        TIFFSetField(tiff.get(), TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
        // Bits of 0 are white and bits of 1 black, so the bitmap goes in without being inverted.
        TIFFSetField(tiff.get(), TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
        TIFFSetField(tiff.get(), TIFFTAG_FILLORDER, FILLORDER_MSB2LSB);
        // All rows share one strip, so the bytes of strip 0 are the whole coded page.
        TIFFSetField(tiff.get(), TIFFTAG_ROWSPERSTRIP, static_cast<uint32_t>(bitmap.length));
        std::vector<uint8_t> rows = bitmap.bits; // the coder may work in the buffer it is given
        if (TIFFWriteEncodedStrip(tiff.get(), 0, rows.data(), static_cast<tmsize_t>(rows.size())) < 0 ||
            !TIFFWriteDirectory(tiff.get()))
            throw Error(ERR_NO_MEMORY, "", "cannot code the page as Group 4", TakeTiffError());
    }
    TiffHandle written = OpenTiffInMemory(file, "r");
    uint64_t offset = 0;
    uint64_t count = 0;
    // The handle is tested before StripLocation uses it, and the range check keeps the iterators
    // below inside `file`.
    if (!written || !StripLocation(written.get(), offset, count) || offset + count > file.size())
        throw Error(ERR_BAD_FORMAT, "", "cannot read back the Group 4 page", TakeTiffError());
    // An offset of 8 and a count of 50 copy bytes 8 to 57, leaving out the TIFF header and
    // directory.
    return {file.begin() + static_cast<ptrdiff_t>(offset), file.begin() + static_cast<ptrdiff_t>(offset + count)};
}

} // namespace lumpda
