#include "page_attributes.h"

#include <utility>

#include "chunk_counter.h"
#include "driver_instance.h"
#include "pda_resolution.h"

namespace {

// The page header record as written: a type digit, four five-digit values
// (positions, width, length), a zero, the two-digit divisor, the fill-order
// digit and a line feed.
constexpr size_t kWidthAt = 11;
constexpr size_t kValueDigits = 5;
constexpr size_t kDivisorAt = 22;

bool Digits(const std::vector<uint8_t>& bytes, size_t at, size_t count, int32_t& value)
{
    value = 0;
    for (size_t i = at; i < at + count; ++i) {
        if (bytes[i] < '0' || bytes[i] > '9') return false;
        value = value * 10 + (bytes[i] - '0');
    }
    return true;
}

// The divisor of a document that begins with a page header record in the
// layout the driver writes, provided it agrees with what the driver reports
// (so that a record of another layout is never misread); else 0.
int32_t RecordedDivisor(const std::vector<uint8_t>& head, const lumpda::PageAttributes& reported, int32_t driverDpi)
{
    if (!IsWrittenLayout(head)) return 0;
    int32_t divisor = 0;
    int32_t widthUnits = 0;
    if (!Digits(head, kDivisorAt, 2, divisor) || !Digits(head, kWidthAt, kValueDigits, widthUnits)) return 0;
    if (divisor < 1 || divisor > kMaxDivisor || kUnitsPerInch / divisor != driverDpi || widthUnits / divisor != reported.width) return 0;
    return divisor;
}

int32_t GetResolution(TagList list, int32_t number, int32_t* dpi)
{
    uint32_t pair[2] = {0, 1};
    int32_t status = TagGetData(TagListFind(list, number), 0, FIELD_RATIONAL, 1, pair);
    if (status == 0) *dpi = pair[1] > 1 ? static_cast<int32_t>(pair[0] / pair[1]) : static_cast<int32_t>(pair[0]);
    return status;
}

int32_t SetResolution(TagList list, int32_t number, int32_t dpi)
{
    const uint32_t pair[2] = {static_cast<uint32_t>(dpi), 1};
    return TagSetData(TagListFind(list, number), 0, FIELD_RATIONAL, 1, pair);
}

} // namespace

int32_t ReadPageAttributes(TagList tags, const std::vector<uint8_t>& head, lumpda::PageAttributes& a)
{
    int32_t compression = 0;
    int32_t status = GetLongTag(tags, TAG_COMPRESSION, &compression);
    a.compression = static_cast<lumpda::Compression>(compression);
    for (auto [number, field] : {std::pair{TAG_IMAGE_WIDTH, &a.width}, {TAG_IMAGE_LENGTH, &a.length},
                                 {TAG_X_POSITION, &a.xPosition}, {TAG_Y_POSITION, &a.yPosition},
                                 {TAG_FILL_ORDER, &a.fillOrder}}) {
        if (status == 0) status = GetLongTag(tags, number, field);
    }
    int32_t dpi = 0;
    if (status == 0) status = GetResolution(tags, TAG_X_RESOLUTION, &dpi);
    if (status != 0) return status;
    int32_t recorded = RecordedDivisor(head, a, dpi);
    a.resolution = recorded ? lumpda::Divisor(recorded) : ResolutionOfDriverDpi(dpi);
    return 0;
}

int32_t WritePageAttributes(TagList tags, const lumpda::PageAttributes& a)
{
    int32_t status = 0;
    for (auto [number, value] : {std::pair{TAG_COMPRESSION, static_cast<int32_t>(a.compression)},
                                 {TAG_IMAGE_WIDTH, a.width}, {TAG_IMAGE_LENGTH, a.length},
                                 {TAG_X_POSITION, a.xPosition}, {TAG_Y_POSITION, a.yPosition},
                                 {TAG_FILL_ORDER, a.fillOrder}}) {
        if (status == 0) status = SetLongTag(tags, number, value);
    }
    if (status == 0) status = SetResolution(tags, TAG_X_RESOLUTION, DriverDpiOf(a.resolution.divisor()));
    if (status == 0) status = SetResolution(tags, TAG_Y_RESOLUTION, DriverDpiOf(a.resolution.divisor()));
    return status;
}

namespace lumpda {

const char* CompressionName(Compression compression)
{
    switch (compression) {
    case Compression::None: return "None";
    case Compression::Group3: return "CCITT Group 3";
    case Compression::Group4: return "CCITT Group 4";
    default: return "unknown";
    }
}

} // namespace lumpda
