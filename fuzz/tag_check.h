// A page written with arbitrary attributes and data, closed, and read back.
//
// Input: a byte of which attributes to set, a byte choosing the size of the
// page writes, then the attribute values (compression, x and y position,
// width and length as 32-bit words, fill order as a 16-bit word, x and y
// resolution as numerator and denominator, all little-endian); the rest is
// the page data. The check holds the driver to this: whatever close accepts
// reads back as the record can carry it (pixel counts exactly, resolution as
// 1200 over its divisor, fill order as 1 or 2); whatever close refuses leaves
// the record as page open wrote it; the data read back unchanged either way,
// the file holds exactly the record, the chunks and the two end marks, and no
// stream is left open.
#pragma once

#include <cstddef>
#include <cstdint>

#include "fuzz_check.h"

Finding CheckPageTags(const uint8_t* data, size_t size);
