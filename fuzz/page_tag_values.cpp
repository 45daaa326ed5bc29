/*
 * Copies page attributes between a tag list and PageTagValues, driven by two tables that pair a
 * tag with the struct field it fills. Reading and setting walk the same tables, integers first and
 * resolutions after, so an attribute added to a table takes part in both. StoredForm predicts what
 * a written page reads back as, for comparison with what was really read.
 */
#include "page_tag_values.h"

#include "lumpda_tags.h"

namespace {

struct LongAttribute {
    int32_t tag;
    int32_t PageTagValues::*field;
};

// The order here assigns bits 0 to 5 of the `which` mask, and the resolutions below take bits 6
// and 7; reordering entries changes what a mask means.
constexpr LongAttribute kLongAttributes[] = {
    {TAG_COMPRESSION, &PageTagValues::compression}, {TAG_X_POSITION, &PageTagValues::xPosition},
    {TAG_Y_POSITION, &PageTagValues::yPosition},    {TAG_IMAGE_WIDTH, &PageTagValues::width},
    {TAG_IMAGE_LENGTH, &PageTagValues::length},     {TAG_FILL_ORDER, &PageTagValues::fillOrder},
};

struct RationalAttribute {
    int32_t tag;
    Rational PageTagValues::*field;
};

constexpr RationalAttribute kRationalAttributes[] = {
    {TAG_X_RESOLUTION, &PageTagValues::xResolution},
    {TAG_Y_RESOLUTION, &PageTagValues::yResolution},
};

constexpr uint32_t kLongCount = sizeof kLongAttributes / sizeof kLongAttributes[0];

} // namespace

// Stops at the first failure, leaving the fields read so far changed in `out`.
bool ReadPageAttributes(TagList tags, PageTagValues* out)
{
    for (const auto& attribute : kLongAttributes)
        if (TagGetLong(TagListFind(tags, attribute.tag), &(out->*attribute.field)) != 0) return false;
    for (const auto& attribute : kRationalAttributes) {
        uint32_t pair[2] = {};
        if (TagGetData(TagListFind(tags, attribute.tag), 0, FIELD_RATIONAL, 1, pair) != 0) return false;
        out->*attribute.field = Rational{pair[0], pair[1]};
    }
    return true;
}

void SetPageAttributes(TagList tags, const PageTagValues& values, uint32_t which)
{
    // Counts on for skipped attributes too, so that each keeps its bit: a mask of 0x48 sets the
    // width (bit 3) and the x resolution (bit 6).
    uint32_t bit = 0;
    for (const auto& attribute : kLongAttributes)
        if (which & (1u << bit++)) TagSetLong(TagListFind(tags, attribute.tag), values.*attribute.field);
    for (const auto& attribute : kRationalAttributes) {
        const Rational& value = values.*attribute.field;
        const uint32_t pair[2] = {value.numerator, value.denominator};
        if (which & (1u << bit++)) TagSetData(TagListFind(tags, attribute.tag), 0, FIELD_RATIONAL, 1, pair);
    }
    static_assert(kLongCount + 2 <= 32);
}

// The x denominator must not be 0 and the quotient must be 1 to 1200, or a division by zero
// follows. Both divisions truncate: 350 dots per inch gives divisor 3 and reads back as 400, while
// 300 gives 4 and stays 300. The y resolution written has no influence.
PageTagValues StoredForm(const PageTagValues& written)
{
    PageTagValues stored = written;
    uint32_t dotsPerInch = written.xResolution.numerator / written.xResolution.denominator;
    uint32_t readBack = kPdaResolutionUnits / (kPdaResolutionUnits / dotsPerInch);
    stored.xResolution = stored.yResolution = Rational{readBack, 1};
    stored.fillOrder = (written.fillOrder & 0xFF) == 1 ? 1 : 2;
    return stored;
}

std::string Describe(const PageTagValues& a)
{
    auto rational = [](const Rational& r) { return std::to_string(r.numerator) + "/" + std::to_string(r.denominator); };
    return "compression " + std::to_string(a.compression) + ", position " + std::to_string(a.xPosition) + "," +
           std::to_string(a.yPosition) + ", size " + std::to_string(a.width) + "x" + std::to_string(a.length) +
           ", fill order " + std::to_string(a.fillOrder) + ", resolution " + rational(a.xResolution) + " by " +
           rational(a.yResolution);
}
