// What one TIFF directory says about its image, as far as a PDA page cares.
#pragma once

#include <cstdint>

#include "tiff_handle.h"

struct TiffFacts {
    uint32_t width = 0;
    uint32_t length = 0;
    uint16_t bitsPerSample = 1;
    uint16_t samplesPerPixel = 1;
    uint16_t compression = COMPRESSION_NONE;
    uint16_t photometric = PHOTOMETRIC_MINISWHITE;
    uint16_t fillOrder = FILLORDER_MSB2LSB;
    uint16_t orientation = ORIENTATION_TOPLEFT;
    uint32_t group3Options = 0;
    uint32_t group4Options = 0;
    bool tiled = false;
    uint32_t strips = 0;
    bool hasPhotometric = false;
    bool hasResolution = false;
    float xResolution = 0;
    float yResolution = 0;
    uint16_t resolutionUnit = RESUNIT_INCH;
    float xPosition = 0; // in resolution units
    float yPosition = 0;
};

TiffFacts ReadTiffFacts(TIFF* tiff);

// The photometric interpretation of the current directory as black and
// white: a 1-bit palette of black and white is min-is-white or min-is-black
// as its two colours lie; any other value comes back as the file has it.
uint16_t BilevelPhotometric(TIFF* tiff);
