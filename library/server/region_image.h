// The picture an image request asks for, made from a page's rows as they
// decode: the rows above the region are decoded and dropped, those below are
// never decoded, and each output row is made as soon as its page rows have
// come, so that the memory is one page row and the output picture, never
// the page.
#pragma once

#include <cstdint>
#include <vector>

#include "image_request.h"
#include "lumpda.hpp"

namespace lumpda::server {

// The rows of a page in the order a region asks for them, top to bottom:
// decoded as they are asked for (one row held), or read from the page
// decoded whole.
class PageRows {
public:
    explicit PageRows(RowDecoder& decoder);
    explicit PageRows(const Bitmap& page);

    // Row y; y never less than the row asked for before.
    const uint8_t* Row(int32_t y);

private:
    RowDecoder* decoder_ = nullptr;
    const Bitmap* page_ = nullptr;
    std::vector<uint8_t> row_;
    int32_t decoded_ = 0;
};

// One byte per pixel, rows top to bottom: 0 black to 255 white.
struct GreyImage {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> pixels;
    bool bitonal = false; // every pixel 0 or 255: written as one bit per pixel
};

// The region, scaled (each output pixel the share of paper in the page
// pixels it covers, or black or white by the larger share for bitonal and
// for the default quality at full size), then mirrored and rotated.
// Throws the decoder's lumpda::Error.
GreyImage MakeRegionImage(PageRows& rows, const ImageRequest& request);

} // namespace lumpda::server
