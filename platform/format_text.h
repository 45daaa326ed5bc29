// Formatting a display text into a buffer of fixed size, with typed arguments
// so that a pattern from the locale library can never read an argument that
// is not there or as the wrong type.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>

namespace platform {

struct FormatArg {
    FormatArg(int32_t value) : number(value) {}
    FormatArg(const char* value) : text(value), isText(true) {}
    int32_t number = 0;
    const char* text = nullptr;
    bool isText = false;
};

// Writes pattern into out (capacity bytes, terminator included): "%d" takes the
// next argument as a number, "%s" as a text, "%%" is one percent sign; a
// conversion whose argument is missing or of the other type writes nothing.
// Any other character is copied. A result that does not fit is cut at the end
// of the buffer and still terminated. Returns the length written, terminator
// excluded; nothing is written when capacity is 0.
size_t FormatText(char* out, size_t capacity, const char* pattern, std::initializer_list<FormatArg> args);

} // namespace platform
