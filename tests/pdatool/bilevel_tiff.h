// Source images for pdatool's tests, made here with libtiff, and the views of
// a TIFF or PNG that the tests compare: pixels, raw strips, tiffinfo's text.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A page to write as an uncompressed TIFF; libtiff's tiffcp turns it into the
// compressions, fill orders and strip layouts under test.
struct SourcePage {
    uint32_t width = 301; // odd, so that rows end inside a byte
    uint32_t length = 97;
    float xResolution = 300; // 0 writes no resolution tags
    float yResolution = 300;
    uint16_t photometric = 0; // min-is-white; 3 for a palette of white (0) and black (1)
    uint16_t bitsPerSample = 1;
    float xPosition = 0; // inches; 0 writes no position tags
    float yPosition = 0;
    int seed = 1; // varies the drawing
};

// Writes the page, one strip, with a drawing of lines, boxes and noise.
void WriteSourceTiff(const std::string& path, const SourcePage& page);

// Black pixels of every page of a TIFF, row by row, whatever its photometric
// sense: true for black. Empty on failure.
std::vector<std::vector<bool>> BlackPixels(const std::string& path, int directory = 0);

// Black pixels of an 8-bit grey PNG decoded by libpng (0 black, 255 white;
// anything else fails). Empty on failure.
std::vector<std::vector<bool>> PngBlackPixels(const std::string& path, uint32_t* width = nullptr,
                                              uint32_t* length = nullptr);

// The raw strips of a directory as stored, one vector per strip.
std::vector<std::vector<uint8_t>> RawStrips(const std::string& path, int directory = 0);

int DirectoryCount(const std::string& path);

// Copies a one-page strip TIFF's tags and stored strips unchanged, except that
// strip number `cut` keeps only its first third: data a decoder runs out of.
void CopyWithCutStrip(const std::string& from, const std::string& to, uint32_t cut);

// Damages a little-endian BigTIFF: its first directory's strip byte count
// becomes `count`, whatever the file holds. False when the file has no
// such tag.
bool SetStripByteCount(const std::string& path, uint64_t count);
