// Reading a library's version text ("51.180") as a major and a minor number.
#pragma once

#include <cstddef>
#include <cstdint>

// Reads the length bytes of text: the major number is the digits before the
// first '.', the minor number the digits after it up to a second '.' or the end
// (0 when there are none); later parts are not part of the version. False, with
// nothing written, when the text holds anything but digits and dots or a number
// beyond 32 bits: such a text is no version at all.
bool ParseVersionString(const char* text, size_t length, int32_t* major, int32_t* minor);
