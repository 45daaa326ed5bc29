// One PDA page as pdatool moves it between files: the attributes a page
// header record can hold, and the page's compressed bytes exactly as stored.
#pragma once

#include <cstdint>
#include <vector>

struct PageAttributes {
    int32_t compression = 1; // TIFF Compression: 1 none, 3 CCITT Group 3 (1-D), 4 CCITT Group 4
    int32_t width = 0;       // pixels
    int32_t length = 0;      // rows
    int32_t xResolution = 300; // dots per inch
    int32_t yResolution = 300;
    int32_t xPosition = 0; // pixels from the page's left edge
    int32_t yPosition = 0; // pixels from the page's top edge
    int32_t fillOrder = 1; // TIFF FillOrder: 1 most significant bit first, 2 least

    bool operator==(const PageAttributes&) const = default;
};

struct PageImage {
    PageAttributes attributes;
    std::vector<uint8_t> data; // compressed as attributes.compression says; never recoded here
    int32_t chunkCount = 0;    // data chunks the page was stored in (0 when not read from a file)
};

// The display name of a TIFF Compression value a page can carry.
const char* CompressionName(int32_t compression);
