/*
 * Turns a bilevel page into grey bytes and has libpng encode them to a descriptor. WritePng works
 * out and limits the output size, then Scale averages, for each output pixel, the source rectangle
 * that Span assigns to it. Failures come back as text, an empty string meaning success.
 */
#include "png_output.h"

#include <algorithm>
#include <cmath>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <png.h>
#include <unistd.h>

namespace {

constexpr int kWhite = 255;

// The source span [first, last) that output pixel i covers.
void Span(uint32_t i, double scale, uint32_t size, uint32_t& first, uint32_t& last)
{
    // At scale 0.5 pixel 3 covers [6, 8); at scale 2 it covers [1, 2). The limits keep the span
    // inside the page and at least one pixel long, so the area Scale divides by is not 0; size
    // must be at least 1.
    first = std::min(size - 1, static_cast<uint32_t>(std::floor(i / scale)));
    last = std::clamp(static_cast<uint32_t>(std::floor((i + 1) / scale)), first + 1, size);
}

std::vector<uint8_t> Scale(const Bitmap& page, double scale, uint32_t width, uint32_t length)
{
    std::vector<uint8_t> grey(static_cast<size_t>(width) * length);
    for (uint32_t oy = 0; oy < length; ++oy) {
        uint32_t y0 = 0, y1 = 0;
        Span(oy, scale, page.length, y0, y1);
        for (uint32_t ox = 0; ox < width; ++ox) {
            uint32_t x0 = 0, x1 = 0;
            Span(ox, scale, page.width, x0, x1);
            uint64_t black = 0;
            for (uint32_t y = y0; y < y1; ++y)
                for (uint32_t x = x0; x < x1; ++x) black += page.IsBlack(x, y);
            uint64_t area = uint64_t{y1 - y0} * (x1 - x0);
            // Adding half the area rounds to nearest: 1 black pixel of 4 gives 255 - (255 + 2) / 4
            // = 191.
            grey[size_t{oy} * width + ox] = static_cast<uint8_t>(kWhite - (kWhite * black + area / 2) / area);
        }
    }
    return grey;
}

} // namespace

std::string WritePng(const Bitmap& page, double scale, int fd)
{
    if (page.width == 0 || page.length == 0) return "the page is empty";
    double width = std::max(1.0, std::round(page.width * scale));
    double length = std::max(1.0, std::round(page.length * scale));
    // Checked as doubles, before the sizes are narrowed to 32 bits and the buffer is allocated.
    if (width * length > kMaxRenderPixels) return "the scaled page would be too large";
    std::vector<uint8_t> grey = Scale(page, scale, static_cast<uint32_t>(width), static_cast<uint32_t>(length));
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(length);
    image.format = PNG_FORMAT_GRAY;
    // libpng writes through a FILE of its own, over a second descriptor of the output's file.
    int own = dup(fd);
    FILE* file = own < 0 ? nullptr : fdopen(own, "wb");
    if (!file) {
        // Taken before close, which may change errno; a failed fdopen leaves the duplicate open.
        std::string why = std::strerror(errno);
        if (own >= 0) close(own);
        return "cannot write the PNG (" + why + ")";
    }
    if (!png_image_write_to_stdio(&image, file, 0, grey.data(), 0, nullptr)) {
        std::string why = image.message;
        png_image_free(&image);
        std::fclose(file);
        return "cannot write the PNG (" + why + ")";
    }
    bool written = std::fflush(file) == 0 && !std::ferror(file);
    std::string why = std::strerror(errno);
    // The stream is closed in either case, but an earlier write error keeps its own message.
    if (std::fclose(file) != 0 && written) {
        written = false;
        why = std::strerror(errno);
    }
    return written ? "" : "cannot write the PNG (" + why + ")";
}
