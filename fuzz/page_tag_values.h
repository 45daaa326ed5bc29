// A page's attributes as the host sees them in its tag list, and how to set
// and read them through the tag library.
#pragma once

#include <cstdint>
#include <string>

#include "ruredori.h"

struct Rational {
    uint32_t numerator = 0;
    uint32_t denominator = 1;

    bool operator==(const Rational&) const = default;
};

struct PageTagValues {
    int32_t compression = 1;
    int32_t xPosition = 0;
    int32_t yPosition = 0;
    int32_t width = 2560;
    int32_t length = 0;
    int32_t fillOrder = 1;
    Rational xResolution{300, 1};
    Rational yResolution{300, 1};

    bool operator==(const PageTagValues&) const = default;
};

// Reads every attribute; false when one of the tags is missing or unreadable.
bool ReadPageAttributes(TagList tags, PageTagValues* out);

// Sets the attributes whose bit is set in `which` (bit 0 compression, then
// positions, width, length, fill order, resolutions, in the order above).
void SetPageAttributes(TagList tags, const PageTagValues& values, uint32_t which);

// The record counts positions and sizes in 1/1200 inch.
constexpr uint32_t kPdaResolutionUnits = 1200;

// The form in which a page written with these attributes reads back: one
// resolution is stored, as its divisor of 1200, and the fill order as one
// digit for "1" or "anything else" (of the value's low 8 bits).
PageTagValues StoredForm(const PageTagValues& written);

std::string Describe(const PageTagValues& attributes);
