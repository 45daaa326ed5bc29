/*
 * Converts between numbers and fixed-width digit fields.
 */
#include "decimal.h"

#include "lumpda_status.h"

int32_t PdaParseDecimal(const char* text, int32_t width)
{
    int32_t value = 0;
    for (int32_t i = 0; i < width; ++i) {
        if (!PdaIsDigit(text[i])) return ERR_BAD_FORMAT;
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

int32_t PdaFormatDecimal(char* destination, int32_t value, int32_t width)
{
    if (value < 0) return ERR_INVALID_PARAMETER;
    // Filled from the right: 42 in width 4 gives 0042; 12345 stores 2345 and leaves 1, hence the
    // overflow status.
    for (int32_t i = width - 1; i >= 0; --i) {
        destination[i] = static_cast<char>('0' + value % 10);
        value /= 10;
    }
    return value == 0 ? 0 : ERR_FIELD_OVERFLOW;
}
