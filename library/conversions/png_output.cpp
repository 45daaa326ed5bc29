#include "png_output.h"

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <exception>
#include <cerrno>
#include <cstring>
#include <png.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr unsigned kWhite = 255;
constexpr double kMetresPerInch = 0.0254;

// The source span [first, last) that output pixel i covers.
void Span(uint32_t i, double scale, uint32_t size, uint32_t& first, uint32_t& last)
{
    first = std::min(size - 1, static_cast<uint32_t>(std::floor(i / scale)));
    last = std::clamp(static_cast<uint32_t>(std::floor((i + 1) / scale)), first + 1, size);
}

// Makes the output rows one after another from the decoder's rows. Spans of
// neighbouring output rows meet or share one page row, so the last page row
// decoded is all it keeps.
class ScaledRows {
public:
    ScaledRows(lumpda::RowDecoder& rows, double scale, uint32_t width)
        : rows_(rows), scale_(scale), row_(rows.rowBytes()), black_(width), xFirst_(width), xLast_(width)
    {
        const auto pageWidth = static_cast<uint32_t>(rows.width());
        for (uint32_t ox = 0; ox < width; ++ox) Span(ox, scale, pageWidth, xFirst_[ox], xLast_[ox]);
        if (scale < 1) {
            // Shrinking, the spans of the output columns lie side by side.
            columnOf_.assign(pageWidth, width);
            for (uint32_t ox = 0; ox < width; ++ox)
                for (uint32_t x = xFirst_[ox]; x < xLast_[ox]; ++x) columnOf_[x] = ox;
        }
    }

    // Fills output row oy; false with the decoder's failure kept when it fails.
    bool Make(uint32_t oy, uint8_t* grey)
    {
        try {
            uint32_t y0 = 0, y1 = 0;
            Span(oy, scale_, static_cast<uint32_t>(rows_.length()), y0, y1);
            std::fill(black_.begin(), black_.end(), 0);
            for (uint32_t y = y0; y < y1; ++y) {
                if (y + 1 != decoded_) Decode(y);
                CountInk();
            }
            for (size_t ox = 0; ox < black_.size(); ++ox) {
                uint64_t area = uint64_t{y1 - y0} * (xLast_[ox] - xFirst_[ox]);
                grey[ox] = static_cast<uint8_t>(kWhite - (kWhite * black_[ox] + area / 2) / area);
            }
            return true;
        } catch (...) {
            failure_ = std::current_exception();
            return false;
        }
    }

    std::exception_ptr failure() const { return failure_; }

private:
    bool Ink(uint32_t x) const { return (row_[x / 8] >> (7 - x % 8)) & 1; }

    // Adds the ink of the current page row to the columns it falls in: by
    // column when enlarging, by inked pixel when shrinking, so that paper
    // costs a look at each byte.
    void CountInk()
    {
        if (columnOf_.empty()) {
            for (size_t ox = 0; ox < black_.size(); ++ox) black_[ox] += Ink(xFirst_[ox]);
            return;
        }
        for (size_t i = 0; i < row_.size(); ++i) {
            if (!row_[i]) continue;
            for (uint32_t x = static_cast<uint32_t>(i * 8); x < std::min<size_t>(i * 8 + 8, columnOf_.size()); ++x)
                if (Ink(x) && columnOf_[x] < black_.size()) ++black_[columnOf_[x]];
        }
    }

    // Decodes up to page row y; decoded_ counts the rows decoded so far.
    void Decode(uint32_t y)
    {
        while (decoded_ <= y) {
            rows_.Next(row_);
            ++decoded_;
        }
    }

    lumpda::RowDecoder& rows_;
    double scale_;
    std::vector<uint8_t> row_;
    std::vector<uint64_t> black_;
    std::vector<uint32_t> xFirst_;
    std::vector<uint32_t> xLast_;
    std::vector<uint32_t> columnOf_; // the output column of each page column when shrinking
    uint32_t decoded_ = 0;
    std::exception_ptr failure_;
};

struct PngJob {
    FILE* file;
    uint32_t width;
    uint32_t length;
    png_uint_32 pixelsPerMetre; // the pHYs chunk: the page's resolution, scaled
    ScaledRows* rows;
    std::vector<uint8_t>* grey;
    char message[256];
};

void KeepPngError(png_structp png, png_const_charp message)
{
    auto* job = static_cast<PngJob*>(png_get_error_ptr(png));
    std::snprintf(job->message, sizeof job->message, "%s", message);
    png_longjmp(png, 1);
}

void IgnorePngWarning(png_structp, png_const_charp) {}

// libpng reports errors by a long jump back here: nothing between holds
// anything that needs destroying. "" or why not.
const char* WriteRows(PngJob& job)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &job, KeepPngError, IgnorePngWarning);
    if (!png) return "cannot start libpng";
    png_infop info = png_create_info_struct(png);
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return job.message[0] ? job.message : "cannot start libpng";
    }
    png_init_io(png, job.file);
    png_set_IHDR(png, info, job.width, job.length, 8, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_pHYs(png, info, job.pixelsPerMetre, job.pixelsPerMetre, PNG_RESOLUTION_METER);
    png_write_info(png, info);
    for (uint32_t oy = 0; oy < job.length; ++oy) {
        if (!job.rows->Make(oy, job.grey->data())) {
            png_destroy_write_struct(&png, &info);
            return nullptr;
        }
        png_write_row(png, job.grey->data());
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return "";
}

} // namespace

std::string WritePng(lumpda::RowDecoder& rows, double scale, double dpi, int fd)
{
    if (rows.width() == 0 || rows.length() == 0) return "the page is empty";
    double width = std::max(1.0, std::round(rows.width() * scale));
    double length = std::max(1.0, std::round(rows.length() * scale));
    if (width * length > kMaxRenderPixels) return "the scaled page would be too large";
    ScaledRows scaled(rows, scale, static_cast<uint32_t>(width));
    std::vector<uint8_t> grey(static_cast<size_t>(width));
    // libpng writes through a FILE of its own, over a second descriptor of the output.
    int own = dup(fd);
    FILE* file = own < 0 ? nullptr : fdopen(own, "wb");
    if (!file) {
        const std::string why = std::strerror(errno);
        if (own >= 0) close(own);
        return "cannot write the PNG (" + why + ")";
    }
    const auto pixelsPerMetre = static_cast<png_uint_32>(std::lround(dpi * scale / kMetresPerInch));
    PngJob job{file, static_cast<uint32_t>(width), static_cast<uint32_t>(length), pixelsPerMetre, &scaled, &grey, {}};
    const char* problem = WriteRows(job);
    bool flushed = std::fflush(file) == 0 && !std::ferror(file);
    std::string why = std::strerror(errno);
    if (std::fclose(file) != 0 && flushed) {
        flushed = false;
        why = std::strerror(errno);
    }
    if (!problem) std::rethrow_exception(scaled.failure());
    if (*problem) return std::string("cannot write the PNG (") + problem + ")";
    if (!flushed) return "cannot write the PNG (" + why + ")";
    return "";
}
