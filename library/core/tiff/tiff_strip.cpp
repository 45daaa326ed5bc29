/*
 * Finds strip 0 through libtiff's offset and byte count arrays, then has ReadTiffBytes fetch that
 * range.
 */
#include "tiff_strip.h"

bool StripLocation(TIFF* tiff, uint64_t& offset, uint64_t& count)
{
    uint64_t* offsets = nullptr;
    uint64_t* counts = nullptr;
    if (TIFFNumberOfStrips(tiff) < 1 || !TIFFGetField(tiff, TIFFTAG_STRIPOFFSETS, &offsets) ||
        !TIFFGetField(tiff, TIFFTAG_STRIPBYTECOUNTS, &counts) || !offsets || !counts)
        return false;
    // The arrays belong to libtiff, so the first values are copied out and nothing is freed.
    offset = offsets[0];
    count = counts[0];
    return true;
}

std::string ReadStoredStrip(TIFF* tiff, std::vector<uint8_t>& bytes)
{
    uint64_t offset = 0;
    uint64_t count = 0;
    if (!StripLocation(tiff, offset, count)) return "the image has no strip";
    return ReadTiffBytes(tiff, offset, count, bytes);
}
