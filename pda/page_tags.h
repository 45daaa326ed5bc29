// The page's attributes as TIFF-numbered tags, and back.
#pragma once

#include <cstdint>

#include "page.h"

// Builds the page's ten tags from the attributes into page->tags and keeps
// the handles of Compression, ImageWidth, ImageLength and FillOrder: 0, or
// the status of the tag that could not be added (the tags before it stay in
// the list, that tag is freed).
int32_t PdaBuildPageTags(PdaPageRecord* page, const PdaPageHeader& attributes);

// Compares the page's tags with the attributes it was opened with and takes
// every changed one into *header; *changed tells whether any was. A tag that
// cannot be read leaves its attribute alone. Returns 0, or
// ERR_INVALID_PARAMETER for a value that has no form in a header (a
// Compression outside the map, a resolution with denominator 0 or above
// 65535 dots per inch); the other attributes are taken over all the same.
int32_t PdaTakeOverPageTags(const PdaPageRecord& page, PdaPageHeader* header, bool* changed);

// The uncompressed size of a bilevel page, saturated at the 32-bit range.
int32_t PdaRawSize(const PdaPageHeader& attributes);
