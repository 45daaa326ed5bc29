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
GreyImage MakeRegionImage(RowDecoder& rows, const ImageRequest& request);

} // namespace lumpda::server
