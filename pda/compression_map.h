// The compression index of a page header record (its type digit) and the TIFF
// Compression value it stands for.
#pragma once

#include <cstdint>

#include "lumpda_tags.h"

constexpr int32_t PDA_COMPRESSION_MAP[3] = {PDA_COMPRESSION_NONE, PDA_COMPRESSION_G3, PDA_COMPRESSION_G4};
constexpr int kPdaCompressionCount = 3;

// The index whose map entry is the Compression value, or -1 when none is.
constexpr int PdaCompressionIndex(int32_t compression)
{
    for (int i = 0; i < kPdaCompressionCount; ++i)
        if (PDA_COMPRESSION_MAP[i] == compression) return i;
    return -1;
}
