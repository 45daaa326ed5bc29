/*
 * Stores the page bytes as they are in a single TIFF strip and reads them back, with no encoding
 * or decoding by libtiff. Writing sets the tags first, then appends to strip 0, then writes the
 * directory that makes the strip findable.
 */
#include "tiff_raw.h"

#include <tiffio.h>

#include <algorithm>

#include "page_bytes.h"

namespace {
// The benchmarks measure time, not messages; failures show in the results.
struct QuietLibtiff {
    QuietLibtiff()
    {
        TIFFSetWarningHandler(nullptr);
        TIFFSetErrorHandler(nullptr);
    }
};
// Its constructor runs during static initialization and silences libtiff's handlers for the whole
// process.
const QuietLibtiff quiet;

void DescribeFaxPage(TIFF* tiff)
{
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(kFaxWidth));
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(kFaxLength));
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 1);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
    TIFFSetField(tiff, TIFFTAG_FILLORDER, FILLORDER_MSB2LSB);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    // As many rows per strip as the page has, so the image is one strip and strip 0 holds all of
    // it.
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, static_cast<uint32_t>(kFaxLength));
    TIFFSetField(tiff, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    TIFFSetField(tiff, TIFFTAG_XRESOLUTION, static_cast<float>(kFaxResolution));
    TIFFSetField(tiff, TIFFTAG_YRESOLUTION, static_cast<float>(kFaxResolution));
}
} // namespace

int TiffWritePage(const char* path, const uint8_t* data, size_t size, size_t hostBuffer)
{
    TIFF* tiff = TIFFOpen(path, "w");
    if (!tiff) return -1;
    DescribeFaxPage(tiff);
    bool written = true;
    for (size_t done = 0; done < size && written;) {
        const size_t piece = std::min(hostBuffer, size - done);
        // Repeated raw writes to the same strip append: 5000 bytes with a 2048-byte host buffer go
        // as 2048, 2048 and 904.
        written = TIFFWriteRawStrip(tiff, 0, const_cast<uint8_t*>(data + done), static_cast<tmsize_t>(piece)) ==
                  static_cast<tmsize_t>(piece);
        done += piece;
    }
    // The directory call stands first so that it runs even after a failed strip write, whose
    // failure still decides the result.
    written = TIFFWriteDirectory(tiff) && written;
    TIFFClose(tiff);
    return written ? 0 : -1;
}

int64_t TiffReadPage(const char* path, uint8_t* buffer, size_t capacity, TiffAccess access)
{
    TIFF* tiff = TIFFOpen(path, access == TiffAccess::mapped ? "r" : "rm");
    if (!tiff) return -1;
    // Reads at most capacity bytes; libtiff's -1 on error is passed on after the close.
    const tmsize_t got = TIFFReadRawStrip(tiff, 0, buffer, static_cast<tmsize_t>(capacity));
    TIFFClose(tiff);
    return got;
}
