#include "region_image.h"

#include <algorithm>

namespace lumpda::server {

namespace {

constexpr unsigned kWhite = 255;

struct Span {
    int32_t first;
    int32_t last; // past the end
};

// The page pixels [first, last) that each of `count` output pixels covers,
// over `size` page pixels from `start`: side by side when shrinking, one
// pixel repeated when enlarging.
std::vector<Span> Spans(int32_t start, int32_t size, int32_t count)
{
    std::vector<Span> spans(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        const auto first = static_cast<int32_t>(int64_t{i} * size / count);
        const auto last = static_cast<int32_t>(int64_t{i + 1} * size / count);
        spans[i] = {start + first, start + std::max(last, first + 1)};
    }
    return spans;
}

bool Ink(const uint8_t* row, int32_t x) { return (row[x / 8] >> (7 - x % 8)) & 1; }

// Makes the output rows in order from the decoder's rows.
class RegionRows {
public:
    RegionRows(PageRows& rows, const ImageRequest& request)
        : rows_(rows), columns_(Spans(request.x, request.width, request.outWidth)),
          lines_(Spans(request.y, request.height, request.outHeight)), black_(columns_.size()),
          bitonal_(request.quality == Quality::Bitonal || (request.quality == Quality::Default && request.fullSize()))
    {
        if (request.outWidth > request.width) return;
        // Not enlarging, the spans of the output columns lie side by side.
        firstColumn_ = request.x;
        columnOf_.resize(static_cast<size_t>(request.width));
        for (size_t ox = 0; ox < columns_.size(); ++ox)
            for (int32_t x = columns_[ox].first; x < columns_[ox].last; ++x) columnOf_[x - firstColumn_] = ox;
    }

    bool bitonal() const { return bitonal_; }

    void Make(int32_t oy, uint8_t* out)
    {
        std::fill(black_.begin(), black_.end(), 0);
        const Span line = lines_[oy];
        for (int32_t y = line.first; y < line.last; ++y) CountInk(rows_.Row(y));
        const auto height = static_cast<uint64_t>(line.last - line.first);
        for (size_t ox = 0; ox < columns_.size(); ++ox) {
            const uint64_t area = height * static_cast<uint64_t>(columns_[ox].last - columns_[ox].first);
            if (bitonal_) out[ox] = 2 * black_[ox] >= area ? 0 : kWhite;
            else out[ox] = static_cast<uint8_t>(kWhite - (kWhite * black_[ox] + area / 2) / area);
        }
    }

private:
    // Adds the ink of the current page row to the output columns it falls
    // in: by inked pixel when not enlarging, so that paper costs a look at
    // each byte, else by column.
    void CountInk(const uint8_t* row)
    {
        if (columnOf_.empty()) {
            for (size_t ox = 0; ox < columns_.size(); ++ox) black_[ox] += Ink(row, columns_[ox].first);
            return;
        }
        const int32_t end = firstColumn_ + static_cast<int32_t>(columnOf_.size());
        for (int32_t x = firstColumn_; x < end;) {
            if (x % 8 == 0 && x + 8 <= end && !row[x / 8]) {
                x += 8;
                continue;
            }
            if (Ink(row, x)) ++black_[columnOf_[x - firstColumn_]];
            ++x;
        }
    }

    PageRows& rows_;
    std::vector<Span> columns_;
    std::vector<Span> lines_;
    std::vector<uint64_t> black_;
    std::vector<size_t> columnOf_; // the output column of each region column, when not enlarging
    int32_t firstColumn_ = 0;
    bool bitonal_;
};

// The image turned clockwise by the degrees (after mirroring left to right).
GreyImage Turned(const GreyImage& image, bool mirrored, int degrees)
{
    GreyImage turned;
    turned.bitonal = image.bitonal;
    const bool sideways = degrees == 90 || degrees == 270;
    turned.width = sideways ? image.height : image.width;
    turned.height = sideways ? image.width : image.height;
    turned.pixels.resize(image.pixels.size());
    const int32_t w = image.width, h = image.height;
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            const int32_t sx = mirrored ? w - 1 - x : x;
            int32_t tx = sx, ty = y;
            if (degrees == 90) tx = h - 1 - y, ty = sx;
            else if (degrees == 180) tx = w - 1 - sx, ty = h - 1 - y;
            else if (degrees == 270) tx = y, ty = w - 1 - sx;
            turned.pixels[static_cast<size_t>(ty) * turned.width + tx] = image.pixels[static_cast<size_t>(y) * w + x];
        }
    return turned;
}

} // namespace

PageRows::PageRows(RowDecoder& decoder) : decoder_(&decoder), row_(decoder.rowBytes()) {}

PageRows::PageRows(const Bitmap& page) : page_(&page) {}

const uint8_t* PageRows::Row(int32_t y)
{
    if (page_) return page_->row(y).data();
    // Neighbouring output rows share at most their last page row.
    while (decoded_ <= y) {
        decoder_->Next(row_);
        ++decoded_;
    }
    return row_.data();
}

GreyImage MakeRegionImage(PageRows& rows, const ImageRequest& request)
{
    RegionRows region(rows, request);
    GreyImage image;
    image.width = request.outWidth;
    image.height = request.outHeight;
    image.bitonal = region.bitonal();
    image.pixels.resize(static_cast<size_t>(image.width) * image.height);
    for (int32_t oy = 0; oy < image.height; ++oy) region.Make(oy, image.pixels.data() + size_t(oy) * image.width);
    if (request.rotation == 0 && !request.mirrored) return image;
    return Turned(image, request.mirrored, request.rotation);
}

} // namespace lumpda::server
