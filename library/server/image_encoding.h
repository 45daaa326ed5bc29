// A grey image as the bytes of a PNG (1 bit per pixel for a bitonal image,
// else 8) or of a baseline grey JPEG, made in memory.
#pragma once

#include <string>

#include "region_image.h"

namespace lumpda::server {

// Throws std::runtime_error with the codec's message when it fails.
std::string EncodePng(const GreyImage& image);
std::string EncodeJpeg(const GreyImage& image);

} // namespace lumpda::server
