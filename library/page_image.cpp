/*
 * Maps a page's compression value to fixed display text, with "unknown" for other values.
 */
#include "page_image.h"

#include "lumpda_tags.h"

const char* CompressionName(int32_t compression)
{
    switch (compression) {
    case PDA_COMPRESSION_NONE: return "None";
    case PDA_COMPRESSION_G3: return "CCITT Group 3";
    case PDA_COMPRESSION_G4: return "CCITT Group 4";
    default: return "unknown";
    }
}
