/*
 * Presents a page header's attributes to the host as tags and carries the host's edits back into
 * the header. PdaBuildPageTags runs while a page is being opened and fills the page's tag list
 * from a table. PdaTakeOverPageTags runs at page close, compares each tag with the page's
 * openedWith copy and stores only what differs in the instance's shared header, so its changed
 * result tells the caller whether the header record must be rewritten. PdaRawSize derives the
 * uncompressed byte count from the same attributes.
 */
#include "page_tags.h"

#include <algorithm>

#include "compression_map.h"
#include "page_header_record.h"

namespace {

constexpr int32_t kBilevelBits = 1;

// Each row makes one tag: its number, its type, and where the page keeps its handle.
struct PageTagRow {
    int32_t number;
    int32_t fieldType;
    // Null for tags the page keeps no handle to; position and resolution are looked up by number
    // again at take-over.
    Tag PdaPageRecord::*handle;
};
constexpr PageTagRow kPageTagRows[] = {
    {TAG_BITS_PER_SAMPLE, FIELD_LONG, nullptr},
    {TAG_SAMPLES_PER_PIXEL, FIELD_LONG, nullptr},
    {TAG_X_POSITION, FIELD_LONG, nullptr},
    {TAG_Y_POSITION, FIELD_LONG, nullptr},
    {TAG_IMAGE_WIDTH, FIELD_LONG, &PdaPageRecord::widthTag},
    {TAG_IMAGE_LENGTH, FIELD_LONG, &PdaPageRecord::lengthTag},
    {TAG_COMPRESSION, FIELD_LONG, &PdaPageRecord::compressionTag},
    {TAG_X_RESOLUTION, FIELD_RATIONAL, nullptr},
    {TAG_Y_RESOLUTION, FIELD_RATIONAL, nullptr},
    {TAG_FILL_ORDER, FIELD_SHORT, &PdaPageRecord::fillOrderTag},
};

void SetResolution(Tag tag, uint16_t dotsPerInch)
{
    // Header resolutions are whole dots per inch, so the denominator is 1: 300 becomes 300/1.
    const uint32_t pair[2] = {dotsPerInch, 1};
    TagSetData(tag, 0, FIELD_RATIONAL, 1, pair);
}

void SetValue(Tag tag, int32_t number, const PdaPageHeader& a)
{
    switch (number) {
    case TAG_BITS_PER_SAMPLE:
    case TAG_SAMPLES_PER_PIXEL: TagSetLong(tag, kBilevelBits); break;
    case TAG_X_POSITION: TagSetLong(tag, a.xPosition); break;
    case TAG_Y_POSITION: TagSetLong(tag, a.yPosition); break;
    case TAG_IMAGE_WIDTH: TagSetLong(tag, a.imageWidth); break;
    case TAG_IMAGE_LENGTH: TagSetLong(tag, a.imageLength); break;
    case TAG_COMPRESSION: TagSetLong(tag, PDA_COMPRESSION_MAP[a.compressionIndex]); break;
    case TAG_X_RESOLUTION: SetResolution(tag, a.xResolution); break;
    case TAG_Y_RESOLUTION: SetResolution(tag, a.yResolution); break;
    case TAG_FILL_ORDER: TagSetLong(tag, a.fillOrder); break;
    default: break;
    }
}

// Takes a whole-number tag's value over into field when it differs from was.
template <typename Field>
void TakeLong(Tag tag, Field was, Field* field, bool* changed)
{
    int32_t value = 0;
    // An unreadable or unchanged tag leaves the field alone, so closing one page does not undo
    // what another page sharing the header has already stored there.
    if (TagGetLong(tag, &value) != 0 || static_cast<int64_t>(value) == static_cast<int64_t>(was)) return;
    *field = static_cast<Field>(value); // FillOrder keeps its low 8 bits
    *changed = true;
}

// A resolution is numerator over denominator, in dots per inch.
int32_t TakeResolution(Tag tag, uint16_t was, uint16_t* field, bool* changed)
{
    uint32_t pair[2] = {0, 0};
    if (TagGetData(tag, 0, FIELD_RATIONAL, 1, pair) != 0) return 0;
    if (pair[1] == 0) return ERR_INVALID_PARAMETER;
    // The fraction is dropped: 601/2 gives 300, which counts as unchanged if the page opened at
    // 300.
    uint32_t dotsPerInch = pair[0] / pair[1];
    if (dotsPerInch > UINT16_MAX) return ERR_INVALID_PARAMETER;
    if (dotsPerInch == was) return 0;
    *field = static_cast<uint16_t>(dotsPerInch);
    *changed = true;
    return 0;
}

// A divisor the host names for the record, when it agrees with the whole dpi
// the header now has (see TAG_PDA_DIVISOR); no tag, no change.
int32_t TakeDivisor(Tag tag, PdaPageHeader* header, bool* changed)
{
    int32_t divisor = 0;
    if (!tag || TagGetLong(tag, &divisor) != 0) return 0;
    // The range test comes first and keeps zero out of the division. With 12 dpi in the header, 93
    // passes because 1200 / 93 is 12, while 92 gives 13 and is refused.
    if (divisor < 1 || divisor > kPdaMaxDivisor || kPdaUnitsPerInch / divisor != header->xResolution)
        return ERR_INVALID_PARAMETER;
    // Compared with the header itself, not with openedWith; write defaults hold 0 here, so a
    // divisor accepted for such a page counts as a change.
    if (divisor == header->recordDivisor) return 0;
    header->recordDivisor = static_cast<uint8_t>(divisor);
    *changed = true;
    return 0;
}

int32_t TakeCompression(Tag tag, uint8_t was, uint8_t* field, bool* changed)
{
    int32_t value = 0;
    if (TagGetLong(tag, &value) != 0 || value == PDA_COMPRESSION_MAP[was]) return 0;
    int index = PdaCompressionIndex(value);
    if (index < 0) return ERR_INVALID_PARAMETER; // a record's type digit is 0, 1 or 2
    *field = static_cast<uint8_t>(index);
    *changed = true;
    return 0;
}

} // namespace

int32_t PdaBuildPageTags(PdaPageRecord* page, const PdaPageHeader& attributes)
{
    for (const PageTagRow& row : kPageTagRows) {
        Tag tag = TagCreate(row.number, row.fieldType, 0);
        int32_t status = TagListAdd(page->tags, tag);
        if (status != 0) {
            // The list did not take this tag, so it is freed here; those added earlier go with the
            // page's list in PdaPageFree.
            TagFree(tag);
            return status;
        }
        SetValue(tag, row.number, attributes);
        if (row.handle) page->*row.handle = tag;
    }
    return 0;
}

int32_t PdaTakeOverPageTags(const PdaPageRecord& page, PdaPageHeader* header, bool* changed)
{
    const PdaPageHeader& was = page.openedWith;
    *changed = false;
    TakeLong(TagListFind(page.tags, TAG_X_POSITION), was.xPosition, &header->xPosition, changed);
    TakeLong(TagListFind(page.tags, TAG_Y_POSITION), was.yPosition, &header->yPosition, changed);
    TakeLong(page.widthTag, was.imageWidth, &header->imageWidth, changed);
    TakeLong(page.lengthTag, was.imageLength, &header->imageLength, changed);
    TakeLong(page.fillOrderTag, was.fillOrder, &header->fillOrder, changed);
    int32_t status = TakeResolution(TagListFind(page.tags, TAG_X_RESOLUTION), was.xResolution,
                                    &header->xResolution, changed);
    int32_t second = TakeResolution(TagListFind(page.tags, TAG_Y_RESOLUTION), was.yResolution,
                                    &header->yResolution, changed);
    int32_t third = TakeCompression(page.compressionTag, was.compressionIndex, &header->compressionIndex, changed);
    // Must follow the X resolution, because the divisor is checked against the value the header
    // holds by now.
    int32_t fourth = TakeDivisor(TagListFind(page.tags, TAG_PDA_DIVISOR), header, changed);
    // Every take-over has run by this point and the first failure is the one reported; the header
    // may then already hold other new values.
    if (status == 0) status = second;
    if (status == 0) status = third;
    if (status == 0) status = fourth;
    return status;
}

int32_t PdaRawSize(const PdaPageHeader& attributes)
{
    constexpr int64_t kPixelsPerByte = 8 / kBilevelBits;
    int64_t width = std::max<int64_t>(attributes.imageWidth, 0);
    int64_t length = std::max<int64_t>(attributes.imageLength, 0);
    // Rows are padded to whole bytes: 2561 pixels take 321 bytes. The 64-bit product cannot
    // overflow, and the result is capped at INT32_MAX below.
    int64_t size = (width + kPixelsPerByte - 1) / kPixelsPerByte * length;
    return static_cast<int32_t>(std::min<int64_t>(size, INT32_MAX));
}
