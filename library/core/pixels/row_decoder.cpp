// RowDecoder and DecodePage: the page's bytes wrapped as a one-strip TIFF in
// memory, which libtiff decodes a scanline at a time.
#include <algorithm>
#include <cstring>

#include "lumpda.hpp"
#include "tiff_handle.h"
#include "tiff_page_writer.h"

namespace lumpda {

namespace {

void CheckDecodable(const PageAttributes& a)
{
    if (a.compression != Compression::None && a.compression != Compression::Group3 &&
        a.compression != Compression::Group4)
        throw Error(ERR_NOT_SUPPORTED, "",
                    "cannot decode compression " + std::to_string(static_cast<int32_t>(a.compression)));
    if (a.width < 1 || a.length < 1 || a.width > kMaxUnits || a.length > kMaxUnits)
        throw Error(ERR_INVALID_PARAMETER, "",
                    "cannot decode a page of " + std::to_string(a.width) + " by " + std::to_string(a.length) +
                        " pixels",
                    "a page has 1 to 99999 pixels each way");
}

} // namespace

struct RowDecoder::State {
    PageAttributes attributes;
    std::vector<uint8_t> file; // the TIFF in memory; libtiff's handle reads it
    TiffHandle tiff;
    int32_t row = 0;
    bool failed = false; // libtiff gave up: the rows from here on are paper
    std::string damage;
};

RowDecoder::RowDecoder(const PageAttributes& attributes, std::vector<uint8_t> data) : state_(std::make_unique<State>())
{
    CheckDecodable(attributes);
    State& s = *state_;
    s.attributes = attributes;
    if (s.attributes.divisor < 1 || s.attributes.divisor > kMaxDivisor) s.attributes.divisor = 4; // not needed to decode
    {
        TiffHandle writer = OpenTiffInMemory(s.file, "w");
        if (!writer) throw Error(ERR_NO_MEMORY, "", "cannot start a decoder", writer.TakeError());
        if (std::string problem = WriteTiffPage(writer.get(), s.attributes, data); !problem.empty())
            throw Error(ERR_INVALID_PARAMETER, "", "cannot start a decoder", problem);
    }
    data = {};
    s.tiff = OpenTiffInMemory(s.file, "r");
    if (!s.tiff) throw Error(ERR_BAD_FORMAT, "", "cannot start a decoder", s.tiff.TakeError());
    s.tiff.TakeWarning();
}

RowDecoder::~RowDecoder() = default;
RowDecoder::RowDecoder(RowDecoder&&) noexcept = default;
RowDecoder& RowDecoder::operator=(RowDecoder&&) noexcept = default;

int32_t RowDecoder::width() const { return state_->attributes.width; }
int32_t RowDecoder::length() const { return state_->attributes.length; }
size_t RowDecoder::rowBytes() const { return (static_cast<size_t>(width()) + 7) / 8; }
int32_t RowDecoder::row() const { return state_->row; }
const std::string& RowDecoder::damage() const { return state_->damage; }

bool RowDecoder::Next(std::span<uint8_t> into)
{
    State& s = *state_;
    if (s.row >= s.attributes.length) return false;
    const size_t bytes = rowBytes();
    if (into.size() < bytes)
        throw Error(ERR_INVALID_PARAMETER, "", "cannot decode a row into " + std::to_string(into.size()) + " bytes",
                    "a row takes " + std::to_string(bytes));
    if (s.failed) {
        std::memset(into.data(), 0, bytes);
    } else if (TIFFReadScanline(s.tiff.get(), into.data(), static_cast<uint32_t>(s.row), 0) < 0) {
        std::string cause = s.tiff.TakeError();
        if (s.row == 0)
            throw Error(ERR_BAD_FORMAT, "", "the image data is damaged",
                        cause.empty() ? "not even its first row decodes" : cause);
        s.failed = true;
        if (s.damage.empty()) s.damage = cause.empty() ? "row " + std::to_string(s.row) + " does not decode" : cause;
        std::memset(into.data(), 0, bytes);
    }
    if (std::string warning = s.tiff.TakeWarning(); s.damage.empty()) s.damage = warning;
    if (const int spare = static_cast<int>(bytes * 8 - static_cast<size_t>(width())); spare > 0)
        into[bytes - 1] &= static_cast<uint8_t>(0xFF << spare); // padding bits are paper
    ++s.row;
    return true;
}

Bitmap DecodePage(const PageAttributes& attributes, std::span<const uint8_t> data)
{
    RowDecoder rows(attributes, std::vector<uint8_t>(data.begin(), data.end()));
    Bitmap bitmap;
    bitmap.width = rows.width();
    const size_t bytes = rows.rowBytes();
    // The rows grow as they decode, so that a page that claims more than its
    // data holds fails before it takes the memory it claims.
    for (std::vector<uint8_t> row(bytes); rows.Next(row);) {
        bitmap.bits.insert(bitmap.bits.end(), row.begin(), row.end());
        ++bitmap.length;
    }
    bitmap.damage = rows.damage();
    return bitmap;
}

Bitmap::Bitmap(int32_t w, int32_t l)
{
    if (w < 0 || l < 0)
        throw Error(ERR_INVALID_PARAMETER, "", "cannot make a bitmap of " + std::to_string(w) + " by " +
                                                   std::to_string(l) + " pixels");
    width = w;
    length = l;
    try {
        bits.assign(rowBytes() * static_cast<size_t>(l), 0);
    } catch (const std::bad_alloc&) {
        throw Error(ERR_NO_MEMORY, "", "cannot make a bitmap of " + std::to_string(w) + " by " +
                                           std::to_string(l) + " pixels");
    }
}

void Bitmap::setInk(int32_t x, int32_t y, bool on)
{
    uint8_t& byte = row(y)[static_cast<size_t>(x) / 8];
    const auto bit = static_cast<uint8_t>(0x80 >> (x % 8));
    byte = on ? static_cast<uint8_t>(byte | bit) : static_cast<uint8_t>(byte & ~bit);
}

} // namespace lumpda
