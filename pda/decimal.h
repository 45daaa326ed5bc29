// The format's numbers: fixed-width, right-aligned, zero-padded ASCII digits.
#pragma once

#include <cstdint>

// A digit is 0x30 to 0x39 and nothing else (bytes 0x80 and above included).
constexpr bool PdaIsDigit(char byte) { return byte >= '0' && byte <= '9'; }

// The value of width digits: 0 or more, ERR_BAD_FORMAT when one is not a digit.
// A width below 1 gives 0.
int32_t PdaParseDecimal(const char* text, int32_t width);

// Stores value as width digits (no terminator): 0, or ERR_FIELD_OVERFLOW when
// it needs more, the low-order digits stored all the same. A negative value
// has no digits: ERR_INVALID_PARAMETER, nothing stored.
int32_t PdaFormatDecimal(char* destination, int32_t value, int32_t width);
