#include "page_header_record.h"

#include <algorithm>
#include <cstring>

#include "compression_map.h"
#include "decimal.h"
#include "record_io.h"
#include "record_marks.h"

namespace {

constexpr int32_t kValueWidth = 5;        // each placement and size value
constexpr int32_t kValueMax = 99999;      // the largest value of five digits
constexpr int32_t kValueOffsets[4] = {1, 6, 11, 16}; // x position, y position, width, length
constexpr int32_t kDivisorWidth = 2;

// Where the divisor and the fill-order digit stand, by the length of the digit run.
struct Layout {
    int32_t divisorAt;
    int32_t fillOrderAt;
};
constexpr int32_t kShortLayoutDigits = 24; // the layout the writer makes
constexpr Layout kShortLayout = {22, 24};
constexpr Layout kLongLayout = {23, 25}; // a run of 25 digits or more

// A record with an empty digit run stands for these (1/1200 inch).
constexpr int32_t kDefaultUnits[4] = {0, 0, 10240, 0};
constexpr int32_t kDefaultDivisor = 4;

// Fill-order digit 0 is FillOrder 1 (most significant bit first), 1 is FillOrder 2.
uint8_t FillOrderOfDigit(int32_t digit)
{
    if (digit == 0) return 1;
    if (digit == 1) return 2;
    return static_cast<uint8_t>(digit);
}

// The record's own divisor while the resolution is still the one read from
// it; else the divisor of the resolution.
int32_t DivisorOf(const PdaPageHeader& header)
{
    const int32_t kept = header.recordDivisor;
    if (kept != 0 && kPdaUnitsPerInch / kept == header.xResolution) return kept;
    return kPdaUnitsPerInch / header.xResolution;
}

// Positions, width and length in pixels, in the order of the record.
void PixelValues(const PdaPageHeader& header, int64_t values[4])
{
    values[0] = header.xPosition;
    values[1] = header.yPosition;
    values[2] = header.imageWidth;
    values[3] = header.imageLength;
}

// Fills the bytes after the 25-digit layout up to the line feed so that the
// record reads back the same: more digits while the run has room, else fields.
void Pad(char* at, int32_t count)
{
    constexpr int32_t kDigitRoom = kPdaMaxDigitRun - (kShortLayoutDigits + 1);
    constexpr int32_t kFieldHead = 1 + 4;             // the mark and the length
    constexpr int32_t kFieldMax = kFieldHead + 2048; // a payload the reader keeps whole
    if (count <= kDigitRoom) {
        std::memset(at, '0', static_cast<size_t>(count));
        return;
    }
    while (count > 0) {
        int32_t piece = std::min(count, kFieldMax);
        if (count - piece > 0 && count - piece < kFieldHead) piece = count - kFieldHead;
        at[0] = kPdaFieldMark;
        PdaFormatDecimal(at + 1, piece - kFieldHead, 4);
        std::memset(at + kFieldHead, '0', static_cast<size_t>(piece - kFieldHead));
        at += piece;
        count -= piece;
    }
}

} // namespace

int32_t PdaReadPageHeader(const char* prefix, int32_t digits, PdaPageHeader* header)
{
    int32_t units[4] = {kDefaultUnits[0], kDefaultUnits[1], kDefaultUnits[2], kDefaultUnits[3]};
    int32_t divisor = kDefaultDivisor;
    uint8_t fillOrder = 1; // an empty run says nothing of it: most significant bit first
    if (digits != 0) {
        // Shorter runs would put fields past the run's end.
        if (digits < kShortLayoutDigits) return ERR_BAD_FORMAT;
        const Layout& layout = digits > kShortLayoutDigits ? kLongLayout : kShortLayout;
        for (int i = 0; i < 4; ++i) units[i] = PdaParseDecimal(prefix + kValueOffsets[i], kValueWidth);
        divisor = PdaParseDecimal(prefix + layout.divisorAt, kDivisorWidth);
        if (divisor <= 0) return ERR_BAD_FORMAT; // 00 cannot be divided by
        fillOrder = FillOrderOfDigit(prefix[layout.fillOrderAt] - '0');
    }
    header->compressionIndex = static_cast<uint8_t>(prefix[0] - '0');
    header->xPosition = units[0] / divisor;
    header->yPosition = units[1] / divisor;
    header->imageWidth = units[2] / divisor;
    header->imageLength = units[3] / divisor;
    header->xResolution = header->yResolution = static_cast<uint16_t>(kPdaUnitsPerInch / divisor);
    header->fillOrder = fillOrder;
    header->recordDivisor = static_cast<uint8_t>(divisor);
    return 0;
}

int32_t PdaCheckPageHeader(const PdaPageHeader& header)
{
    if (header.compressionIndex >= kPdaCompressionCount) return ERR_INVALID_PARAMETER;
    // 0 has no divisor, above 1200 it is 0, below 13 it needs three digits.
    if (header.xResolution == 0 || header.xResolution > kPdaUnitsPerInch || DivisorOf(header) > kPdaMaxDivisor)
        return ERR_INVALID_PARAMETER;
    int64_t values[4];
    PixelValues(header, values);
    for (int64_t value : values)
        if (value < 0) return ERR_INVALID_PARAMETER;
    const int64_t divisor = DivisorOf(header);
    if (values[2] * divisor > kValueMax) return ERR_FIELD_OVERFLOW;
    if (values[3] * divisor > kValueMax) return ERR_LENGTH_OVERFLOW;
    if (values[0] * divisor > kValueMax || values[1] * divisor > kValueMax) return ERR_FIELD_OVERFLOW;
    return 0;
}

void PdaFormatPageHeader(const PdaPageHeader& header, char* record, int32_t length)
{
    const int32_t divisor = DivisorOf(header);
    int64_t values[4];
    PixelValues(header, values);
    record[0] = static_cast<char>('0' + header.compressionIndex);
    for (int i = 0; i < 4; ++i)
        PdaFormatDecimal(record + kValueOffsets[i], static_cast<int32_t>(values[i] * divisor), kValueWidth);
    const bool isShort = length == kPdaHeaderRecordSize;
    const Layout& layout = isShort ? kShortLayout : kLongLayout;
    std::memset(record + 21, '0', static_cast<size_t>(layout.divisorAt - 21));
    PdaFormatDecimal(record + layout.divisorAt, divisor, kDivisorWidth);
    record[layout.fillOrderAt] = header.fillOrder == 1 ? '0' : '1';
    if (!isShort) Pad(record + layout.fillOrderAt + 1, length - (layout.fillOrderAt + 2));
    record[length - 1] = kPdaRecordEnd;
}

int32_t PdaWritePageHeader(PdaInstanceRecord& instance, const PdaPageHeader& header)
{
    int32_t status = PdaCheckPageHeader(header);
    if (status != 0) return status;
    char record[kPdaHeaderRecordSize];
    PdaFormatPageHeader(header, record, kPdaHeaderRecordSize);
    return PdaWriteBytes(instance, record, kPdaHeaderRecordSize);
}
