// A request of the IIIF Image API 3.0 for one page, read from the four
// parameters of its path ({region}/{size}/{rotation}/{quality}.{format})
// against the page's size and the server's limits.
#pragma once

#include <cstdint>
#include <string>

namespace lumpda::server {

// The most pixels, and the longest side, an image the server makes may have.
constexpr int64_t kMaxArea = int64_t{1} << 24;
constexpr int32_t kMaxSide = 1 << 14;

enum class Quality { Default, Gray, Bitonal };
enum class ImageFormat { Png, Jpeg };

struct ImageRequest {
    // The region of the page, in page pixels, within the page.
    int32_t x = 0, y = 0, width = 0, height = 0;
    // The size the region is scaled to, before rotation.
    int32_t outWidth = 0, outHeight = 0;
    bool mirrored = false;
    int rotation = 0; // clockwise, 0, 90, 180 or 270
    Quality quality = Quality::Default;
    ImageFormat format = ImageFormat::Png;

    // Each output pixel one page pixel: the default quality is then the page's own bits.
    bool fullSize() const { return outWidth == width && outHeight == height; }
};

// Fills the request; "" or why the parameters are a bad request (400).
std::string ParseImageRequest(const std::string& region, const std::string& size, const std::string& rotation,
                              const std::string& qualityAndFormat, int32_t pageWidth, int32_t pageHeight,
                              ImageRequest& request);

// The size "max" gives for a region: the region's own, shrunk (keeping its
// shape) until it is within the server's limits.
void FitWithinLimits(int32_t width, int32_t height, int32_t& outWidth, int32_t& outHeight);

} // namespace lumpda::server
