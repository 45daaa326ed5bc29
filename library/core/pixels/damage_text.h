// How the library words page data that does not decode whole, wherever it
// meets it (rendering, TIFF import, checking).
#pragma once

#include <string>

// "the image data is damaged (Fax4Decode: Premature EOF at line 16 ...)"
inline std::string DescribeDamage(const std::string& decoderWarning)
{
    return "the image data is damaged (" + decoderWarning + ")";
}
