// The page header record: a type digit (the compression index), fixed-width
// digits for position, size, resolution divisor and fill order, a line feed.
// Placement and size are stored in 1/1200 inch; the divisor is the number of
// such units per pixel.
#pragma once

#include <cstdint>

#include "instance.h"

constexpr int32_t kPdaUnitsPerInch = 1200; // placement and size are stored in these units
constexpr int32_t kPdaMaxDivisor = 99;     // the divisor has two digits
constexpr int32_t kPdaHeaderRecordSize = 26; // as written: type digit, 24 digits, line feed
constexpr int32_t kPdaMaxDigitRun = 59;
// What the reader keeps of a record: its type byte, at most 59 digits, the byte ending the run.
constexpr int32_t kPdaRecordPrefixSize = 1 + kPdaMaxDigitRun + 1;

// Fills header from a page header record's type digit and digit run
// (prefix[0] the type, prefix[1..digits] the digits). Accepts an empty run
// (the defaults), the 24-digit layout and the longer ones; ERR_BAD_FORMAT for
// any other run or a divisor that is not 01 to 99.
int32_t PdaReadPageHeader(const char* prefix, int32_t digits, PdaPageHeader* header);

// Whether the header has a form in the record: 0, ERR_FIELD_OVERFLOW (width or
// position too large), ERR_LENGTH_OVERFLOW (length too large), or
// ERR_INVALID_PARAMETER (a negative value, a resolution that no divisor 1 to
// 99 gives, a compression index outside the map).
int32_t PdaCheckPageHeader(const PdaPageHeader& header);

// Formats a checked header as a record of exactly length bytes (26 or more):
// the 26-byte layout, or a longer one that reads back the same.
void PdaFormatPageHeader(const PdaPageHeader& header, char* record, int32_t length);

// Checks the header and writes it as one 26-byte record at the stream's
// current position: 0, or a status of the check or of the write.
int32_t PdaWritePageHeader(PdaInstanceRecord& instance, const PdaPageHeader& header);
