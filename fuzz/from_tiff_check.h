// Arbitrary bytes converted by pdatool's from-tiff as a TIFF file: first as
// they are, then, when that fails, with lossy storage.
//
// The check holds the tool to this: a failed conversion says why and leaves
// no file behind; a successful one leaves one PDA file per page, and the
// driver reads each back with the attributes the page's mapping chose and
// with the TIFF's stored strip byte for byte (a page kept as stored) or its
// pixels (a page recoded as Group 4). No descriptor is left open either way.
#pragma once

#include <cstddef>
#include <cstdint>

#include "fuzz_check.h"

Finding CheckFromTiff(const uint8_t* data, size_t size);
