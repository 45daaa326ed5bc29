// RowDecoder and DecodePage: the page's bytes wrapped as a one-strip TIFF in
// memory, which libtiff decodes a scanline at a time.
#include <algorithm>
#include <cstring>

#include "lumpda.hpp"
#include "moved_from.h"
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
    int32_t decoded = 0; // rows that came from the data
    bool failed = false; // libtiff gave up: the rows from here on are paper
    std::string damage;
    // CCITT data is decoded one row further than the page's length (the TIFF
    // in memory claims that row too): a row that decodes there whole shows
    // that the data goes on. Uncompressed data shows it by its size.
    bool probes = false;
    bool continues = false;

    // Decodes the row the TIFF in memory claims past the page's last: whole
    // and without a word from libtiff, it is data the page's length leaves
    // unread. The end of the data, an end-of-block code or padding make
    // libtiff say so.
    void ProbePastTheEnd(size_t rowBytes)
    {
        std::vector<uint8_t> scratch(rowBytes);
        const bool whole = TIFFReadScanline(tiff.get(), scratch.data(), static_cast<uint32_t>(row), 0) >= 0;
        // Both taken, so that neither message outlives the probe.
        const bool noError = tiff.TakeError().empty();
        const bool noWarning = tiff.TakeWarning().empty();
        continues = whole && noError && noWarning;
    }
};

RowDecoder::RowDecoder(const PageAttributes& attributes, std::vector<uint8_t> data) : state_(std::make_unique<State>())
{
    CheckDecodable(attributes);
    State& s = *state_;
    s.attributes = attributes;
    s.probes = attributes.compression != Compression::None;
    if (!s.probes) s.continues = data.size() > rowBytes() * static_cast<size_t>(attributes.length);
    {
        TiffHandle writer = OpenTiffInMemory(s.file, "w");
        if (!writer) throw Error(ERR_NO_MEMORY, "", "cannot start a decoder", writer.TakeError());
        PageAttributes claimed = s.attributes;
        claimed.length += s.probes ? 1 : 0;
        if (std::string problem = WriteTiffPage(writer.get(), claimed, data); !problem.empty())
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

// Every call but assignment and destruction goes through here.
RowDecoder::State& RowDecoder::held() const { return Held(state_, "RowDecoder"); }

int32_t RowDecoder::width() const { return held().attributes.width; }
int32_t RowDecoder::length() const { return held().attributes.length; }
size_t RowDecoder::rowBytes() const { return (static_cast<size_t>(width()) + 7) / 8; }
int32_t RowDecoder::row() const { return held().row; }
const std::string& RowDecoder::damage() const { return held().damage; }
int32_t RowDecoder::decodedRows() const { return held().decoded; }
bool RowDecoder::dataContinues() const { return held().continues; }

std::string DescribeDamage(const std::string& damage) { return "the image data is damaged (" + damage + ")"; }

bool RowDecoder::Next(std::span<uint8_t> into)
{
    State& s = held();
    if (s.row >= s.attributes.length) return false;
    const size_t bytes = rowBytes();
    if (into.size() < bytes)
        throw Error(ERR_INVALID_PARAMETER, "", "cannot decode a row into " + std::to_string(into.size()) + " bytes",
                    "a row takes " + std::to_string(bytes));
    if (s.failed) {
        std::memset(into.data(), 0, bytes);
    } else if (TIFFReadScanline(s.tiff.get(), into.data(), static_cast<uint32_t>(s.row), 0) < 0) {
        std::string cause = s.tiff.TakeError();
        s.failed = true;
        if (s.damage.empty()) s.damage = cause.empty() ? "row " + std::to_string(s.row) + " does not decode" : cause;
        std::memset(into.data(), 0, bytes);
    } else {
        ++s.decoded;
    }
    if (std::string warning = s.tiff.TakeWarning(); s.damage.empty()) s.damage = warning;
    if (const int spare = static_cast<int>(bytes * 8 - static_cast<size_t>(width())); spare > 0)
        into[bytes - 1] &= static_cast<uint8_t>(0xFF << spare); // padding bits are paper
    if (++s.row == s.attributes.length && s.probes && s.damage.empty()) s.ProbePastTheEnd(bytes);
    return true;
}

Bitmap DecodePage(const PageAttributes& attributes, std::span<const uint8_t> data)
{
    RowDecoder rows(attributes, std::vector<uint8_t>(data.begin(), data.end()));
    // The rows grow as they decode, so that a page that claims more than its
    // data holds fails before it takes the memory it claims.
    std::vector<uint8_t> bits;
    for (std::vector<uint8_t> row(rows.rowBytes()); rows.Next(row);) {
        if (rows.decodedRows() == 0)
            throw Error(ERR_BAD_FORMAT, "", "the image data is damaged",
                        rows.damage().empty() ? "not even its first row decodes" : rows.damage());
        bits.insert(bits.end(), row.begin(), row.end());
    }
    Bitmap bitmap(rows.width(), rows.length(), std::move(bits));
    bitmap.damage = rows.damage();
    return bitmap;
}

} // namespace lumpda
