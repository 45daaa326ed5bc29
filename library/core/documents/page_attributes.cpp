#include "page_attributes.h"

#include <utility>

#include "chunk_counter.h"
#include "driver_instance.h"
#include "pda_resolution.h"

namespace {

// The page header record: a type digit, then a run of digits holding four
// five-digit values (positions, width, length) and, in the run of 24 digits
// the driver writes, the two-digit divisor at 22; in a longer run (25 digits
// or more) at 23. The run ends with a line feed or a field.
constexpr size_t kWidthAt = 11;
constexpr size_t kValueDigits = 5;
constexpr size_t kShortRun = 24;
constexpr size_t kShortDivisorAt = 22;
constexpr size_t kLongDivisorAt = 23;

bool IsDigit(uint8_t byte) { return byte >= '0' && byte <= '9'; }

bool Digits(const std::vector<uint8_t>& bytes, size_t at, size_t count, int32_t& value)
{
    value = 0;
    for (size_t i = at; i < at + count; ++i) {
        if (!IsDigit(bytes[i])) return false;
        value = value * 10 + (bytes[i] - '0');
    }
    return true;
}

// The number of digits after the type digit, where the head holds their end; else 0.
size_t DigitRun(const std::vector<uint8_t>& head)
{
    if (head.empty() || head[0] < '0' || head[0] > '2') return 0;
    size_t end = 1;
    while (end < head.size() && IsDigit(head[end])) ++end;
    return end < head.size() ? end - 1 : 0;
}

// The divisor of a document that begins with a page header record, provided
// it agrees with what the driver reports (so that a record of another
// layout is never misread); else 0.
int32_t RecordedDivisor(const std::vector<uint8_t>& head, const lumpda::PageAttributes& reported, int32_t driverDpi)
{
    const size_t run = DigitRun(head);
    if (run < kShortRun) return 0;
    int32_t divisor = 0;
    int32_t widthUnits = 0;
    if (!Digits(head, run == kShortRun ? kShortDivisorAt : kLongDivisorAt, 2, divisor) ||
        !Digits(head, kWidthAt, kValueDigits, widthUnits))
        return 0;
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

// Whole dots per inch name only some divisors (1200 / 39 dpi is given as 30,
// which stores 40): the page's own goes with them in the driver's divisor tag.
int32_t NameDivisor(TagList list, int32_t divisor)
{
    Tag tag = TagCreate(TAG_PDA_DIVISOR, FIELD_LONG, 0);
    int32_t status = TagListAdd(list, tag);
    if (status != 0) {
        TagFree(tag);
        return status;
    }
    return TagSetLong(tag, divisor);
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
    if (status == 0) status = NameDivisor(tags, a.resolution.divisor());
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
