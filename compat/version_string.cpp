#include "version_string.h"

#include <cstdint>

namespace {

// Builds the number of the digits of text[at..] up to a '.' or the end and
// moves at past them; false when the number does not fit 32 bits.
bool ReadNumber(const char* text, size_t length, size_t& at, int32_t& value)
{
    int64_t number = 0;
    for (; at < length && text[at] != '.'; ++at) {
        number = number * 10 + (text[at] - '0');
        if (number > INT32_MAX) return false;
    }
    value = static_cast<int32_t>(number);
    return true;
}

bool OnlyDigitsAndDots(const char* text, size_t length)
{
    for (size_t i = 0; i < length; ++i)
        if ((text[i] < '0' || text[i] > '9') && text[i] != '.') return false;
    return true;
}

} // namespace

bool ParseVersionString(const char* text, size_t length, int32_t* major, int32_t* minor)
{
    if (!OnlyDigitsAndDots(text, length)) return false;
    size_t at = 0;
    int32_t majorValue = 0;
    int32_t minorValue = 0;
    if (!ReadNumber(text, length, at, majorValue)) return false;
    if (at < length) {
        ++at; // the first '.'
        if (!ReadNumber(text, length, at, minorValue)) return false;
    }
    *major = majorValue;
    *minor = minorValue;
    return true;
}
