// Tags: a number, a field type, flags and typed values.
#include <cstring>
#include <new>

#include "lumpda_tags.h"
#include "tag.h"

namespace {

bool IsKnownType(int32_t type)
{
    return type == FIELD_ASCII || type == FIELD_SHORT || type == FIELD_LONG || type == FIELD_RATIONAL;
}

int32_t WordsPerValue(int32_t type) { return type == FIELD_RATIONAL ? 2 : 1; }

// Checks that values index .. index+count-1 fit the 32-bit range of a word count.
bool ValidRange(int32_t index, int32_t count)
{
    // The sum is taken in 64 bits so that it cannot wrap. Halving the limit leaves room for the
    // two words of a RATIONAL: 1073741823 values make 2147483646 words, still within 32 bits.
    return index >= 0 && count >= 0 && static_cast<int64_t>(index) + count <= INT32_MAX / 2;
}

// `count` is the room in `out`, terminator included: "abc" needs 4, and 3 gives RU_ERR_RANGE. Text
// is handed out whole or not at all, hence index 0 only.
int32_t GetText(const RuTag& tag, int32_t index, int32_t count, char* out)
{
    if (index != 0 || count < 1) return RU_ERR_RANGE;
    if (tag.text.size() + 1 > static_cast<size_t>(count)) {
        out[0] = '\0'; // never hand out a cut name as if it were whole
        return RU_ERR_RANGE;
    }
    std::memcpy(out, tag.text.c_str(), tag.text.size() + 1);
    return 0;
}

// Index and count are in values, so for a RATIONAL index 1 and count 2 copy words 2 to 5. The
// range is checked before anything is written. `buffer` takes 16-bit elements for SHORT and 32-bit
// ones otherwise.
int32_t GetWords(const RuTag& tag, int32_t index, int32_t count, void* buffer)
{
    const size_t per = static_cast<size_t>(WordsPerValue(tag.type));
    const size_t first = static_cast<size_t>(index) * per;
    const size_t words = static_cast<size_t>(count) * per;
    if (first + words > tag.words.size()) return RU_ERR_RANGE;
    for (size_t i = 0; i < words; ++i) {
        int64_t w = tag.words[first + i];
        if (tag.type == FIELD_SHORT) static_cast<uint16_t*>(buffer)[i] = static_cast<uint16_t>(w);
        else static_cast<uint32_t*>(buffer)[i] = static_cast<uint32_t>(w);
    }
    return 0;
}

// Overwrites the given range and grows the tag when needed, but never shrinks it. Writing one
// SHORT at index 4 of a tag with two values leaves five, those at 2 and 3 being zero.
int32_t SetWords(RuTag& tag, int32_t index, int32_t count, const void* values)
{
    const size_t per = static_cast<size_t>(WordsPerValue(tag.type));
    const size_t first = static_cast<size_t>(index) * per;
    const size_t words = static_cast<size_t>(count) * per;
    try {
        // Growing comes before the first write, so a failed allocation leaves the old values
        // whole.
        if (tag.words.size() < first + words) tag.words.resize(first + words, 0);
    } catch (const std::bad_alloc&) {
        return RU_ERR_NO_MEMORY;
    }
    for (size_t i = 0; i < words; ++i) {
        if (tag.type == FIELD_SHORT) tag.words[first + i] = static_cast<const uint16_t*>(values)[i];
        else tag.words[first + i] = static_cast<const uint32_t*>(values)[i];
    }
    return 0;
}

// To be called only once the value is stored: the getters refuse a tag without `hasValue`.
void MarkSet(RuTag& tag)
{
    tag.hasValue = true;
    tag.flags |= TAG_FLAG_CHANGED;
}

} // namespace

extern "C" {

// The third parameter is ignored. Null means either an unknown field type or no memory. The tag is
// the caller's until TagListAdd takes it.
Tag TagCreate(int32_t number, int32_t fieldType, int32_t)
{
    if (!IsKnownType(fieldType)) return nullptr;
    auto* tag = new (std::nothrow) RuTag;
    if (!tag) return nullptr;
    tag->number = number;
    tag->type = fieldType;
    tag->flags = TAG_FLAG_CHANGED; // a new tag counts as changed until a reader clears it
    return tag;
}

// Only for a tag that is in no list, as a list frees its own tags.
int32_t TagFree(Tag tag)
{
    delete tag;
    return 0;
}

int32_t TagGetNumber(Tag tag) { return tag ? tag->number : 0; }
int32_t TagGetType(Tag tag) { return tag ? tag->type : 0; }

// Counts values, not words: four words of a RATIONAL are two. For ASCII it is the length without
// the terminator, so TagGetData needs room for one more.
int32_t TagGetCount(Tag tag)
{
    if (!tag || !tag->hasValue) return 0;
    if (tag->type == FIELD_ASCII) return static_cast<int32_t>(tag->text.size());
    return static_cast<int32_t>(tag->words.size() / static_cast<size_t>(WordsPerValue(tag->type)));
}

int32_t TagGetLong(Tag tag, int32_t* out)
{
    if (!tag || !tag->hasValue || tag->type == FIELD_ASCII || tag->words.empty()) return RU_ERR_NO_TAG;
    // Takes the first word alone, as a signed number: a LONG stored as 4294967295 comes back as
    // -1, and a RATIONAL gives its numerator.
    if (out) *out = static_cast<int32_t>(tag->words[0]);
    return 0;
}

// Replaces all the values with this single one, unlike TagSetData, which keeps those outside its
// range.
int32_t TagSetLong(Tag tag, int32_t value)
{
    if (!tag) return RU_ERR_NO_TAG;
    if (tag->type == FIELD_ASCII) return RU_ERR_BAD_TYPE;
    try {
        tag->words.assign(static_cast<size_t>(WordsPerValue(tag->type)), 0);
    } catch (const std::bad_alloc&) {
        return RU_ERR_NO_MEMORY;
    }
    // A SHORT keeps the low 16 bits, so 65537 becomes 1; a RATIONAL 5 is stored as 5/1.
    tag->words[0] = tag->type == FIELD_SHORT ? static_cast<uint16_t>(value) : value;
    if (tag->type == FIELD_RATIONAL) tag->words[1] = 1;
    MarkSet(*tag);
    return 0;
}

int32_t TagGetAddress(Tag tag, const void** out)
{
    if (!tag || !tag->hasValue || tag->type != FIELD_LONG || tag->words.empty()) return RU_ERR_NO_TAG;
    if (out) *out = reinterpret_cast<const void*>(static_cast<intptr_t>(tag->words[0]));
    return 0;
}

int32_t TagSetAddress(Tag tag, const void* value)
{
    if (!tag) return RU_ERR_NO_TAG;
    if (tag->type != FIELD_LONG) return RU_ERR_BAD_TYPE;
    try {
        // The word holds the full pointer. TagGetData would give just its low 32 bits, so
        // TagGetAddress is the way to read it back.
        tag->words.assign(1, static_cast<int64_t>(reinterpret_cast<intptr_t>(value)));
    } catch (const std::bad_alloc&) {
        return RU_ERR_NO_MEMORY;
    }
    MarkSet(*tag);
    return 0;
}

int32_t TagGetData(Tag tag, int32_t index, int32_t fieldType, int32_t count, void* buffer)
{
    if (!tag || !tag->hasValue) return RU_ERR_NO_TAG;
    // Values are not converted between types; the caller must name the tag's own type, which also
    // fixes the element size of `buffer`.
    if (fieldType != tag->type) return RU_ERR_BAD_TYPE;
    if (!buffer || !ValidRange(index, count)) return RU_ERR_BAD_ARGUMENT;
    if (tag->type == FIELD_ASCII) return GetText(*tag, index, count, static_cast<char*>(buffer));
    return GetWords(*tag, index, count, buffer);
}

int32_t TagSetData(Tag tag, int32_t index, int32_t fieldType, int32_t count, const void* values)
{
    if (!tag) return RU_ERR_NO_TAG;
    if (fieldType != tag->type) return RU_ERR_BAD_TYPE;
    if (!values || !ValidRange(index, count)) return RU_ERR_BAD_ARGUMENT;
    if (tag->type == FIELD_ASCII) {
        if (index != 0) return RU_ERR_RANGE;
        const char* text = static_cast<const char*>(values);
        try {
            // `count` is an upper limit and a terminator ends the text earlier: "abc" with count
            // 10 stores three characters, with count 2 only "ab". The old text is replaced whole.
            tag->text.assign(text, strnlen(text, static_cast<size_t>(count)));
        } catch (const std::bad_alloc&) {
            return RU_ERR_NO_MEMORY;
        }
    } else if (int32_t status = SetWords(*tag, index, count, values); status != 0) {
        return status;
    }
    MarkSet(*tag);
    return 0;
}

int32_t TagGetFlags(Tag tag, uint32_t* out)
{
    if (!tag) return RU_ERR_NO_TAG;
    if (out) *out = tag->flags;
    return 0;
}

// Replaces the whole mask, so TAG_FLAG_CHANGED is cleared by leaving it out; to keep other flags,
// start from TagGetFlags.
int32_t TagSetFlags(Tag tag, uint32_t flags)
{
    if (!tag) return RU_ERR_NO_TAG;
    tag->flags = flags;
    return 0;
}

} // extern "C"
