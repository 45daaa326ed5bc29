// Format tables: the entries of drivers' format descriptors, counted and named
// for the host (the layout is described in ruredori.h).
#include <cstring>

#include "ruredori.h"

namespace {

// One entry of a table, with the texts that name it.
struct FormatEntry {
    // Indexed by the RU_ENTRY_ constants and handed as it stands to the driver's defaults
    // function.
    uint32_t record[RU_ENTRY_WORDS];
    const char* nameText;
    const char* imageTypeName;
    const char* compressionName;
};

// Reads the words of one descriptor, refusing any word beyond its word count.
class DescriptorReader {
public:
    explicit DescriptorReader(const RuFormatWord* words) : words_(words), count_(words[RU_FD_WORD_COUNT]) {}
    // A count above RU_FD_IMAGE_TYPES puts that header word within reach and cannot be zero, so a
    // walk that advances by WordCount() always moves on.
    bool Valid() const { return words_[RU_FD_SIGNATURE] == RU_FORMAT_SIGNATURE && count_ > RU_FD_IMAGE_TYPES; }
    RuFormatWord WordCount() const { return count_; }
    bool Word(RuFormatWord index, RuFormatWord* out) const
    {
        if (index >= count_) return false;
        *out = words_[index];
        return true;
    }
    bool Text(RuFormatWord index, const char** out) const
    {
        RuFormatWord word = 0;
        // The word is an address. Zero is refused as a missing text, so the entry texts set from
        // here are never null.
        if (!Word(index, &word) || word == 0) return false;
        *out = reinterpret_cast<const char*>(word);
        return true;
    }

private:
    const RuFormatWord* words_;
    RuFormatWord count_;
};

// Calls visit(entry) for every entry of one descriptor. Returns the number of
// entries, or -1 when the descriptor is malformed.
template <typename Visit>
int64_t VisitDescriptor(const DescriptorReader& reader, FormatEntry entry, Visit visit)
{
    // `at` is the cursor over the lists after the header: three words per image type (name, code,
    // number of compressions), then two per compression (name, value). With H the first word after
    // the header, a type with one compression takes H to H+4, and a second type with two takes H+5
    // to H+11.
    RuFormatWord imageTypes = 0, at = RU_FD_IMAGE_TYPES + 1, formatId = 0;
    if (!reader.Text(RU_FD_NAME_TEXT, &entry.nameText) || !reader.Word(RU_FD_FORMAT_ID, &formatId) ||
        !reader.Word(RU_FD_IMAGE_TYPES, &imageTypes))
        return -1;
    entry.record[RU_ENTRY_FORMAT_ID] = static_cast<uint32_t>(formatId);
    int64_t visited = 0;
    for (RuFormatWord type = 0; type < imageTypes; ++type) {
        RuFormatWord code = 0, compressions = 0;
        if (!reader.Text(at, &entry.imageTypeName) || !reader.Word(at + 1, &code) ||
            !reader.Word(at + 2, &compressions))
            return -1;
        at += 3;
        entry.record[RU_ENTRY_IMAGE_TYPE_INDEX] = static_cast<uint32_t>(type);
        entry.record[RU_ENTRY_IMAGE_TYPE_CODE] = static_cast<uint32_t>(code);
        // The counts come from the descriptor itself. One that claims more than the descriptor
        // holds ends at the first read beyond its word count, which makes the whole descriptor
        // malformed.
        for (RuFormatWord c = 0; c < compressions; ++c, at += 2) {
            RuFormatWord value = 0;
            if (!reader.Text(at, &entry.compressionName) || !reader.Word(at + 1, &value)) return -1;
            entry.record[RU_ENTRY_COMPRESSION_INDEX] = static_cast<uint32_t>(c);
            entry.record[RU_ENTRY_COMPRESSION] = static_cast<uint32_t>(value);
            ++visited;
            // The visitor sees an entry before the words after it are checked, so what it
            // collected counts only once VisitTable has returned no error.
            visit(entry);
            // `entry` is this call's own copy. VisitTable sets the index anew from its total for
            // the next descriptor.
            ++entry.record[RU_ENTRY_INDEX];
        }
    }
    return visited;
}

// Visits the entries of a whole table in order; a table with any malformed
// descriptor is refused as a whole. Returns the number of entries (at most
// INT32_MAX) or RU_ERR_BAD_ARGUMENT; formats receives the number of descriptors
// with an entry.
template <typename Visit>
int32_t VisitTable(int32_t descriptorCount, const RuFormatWord* descriptors, Visit visit, int32_t* formats)
{
    *formats = 0;
    // An empty table may come with a null pointer; it has zero entries and is no error.
    if (descriptorCount < 0 || (descriptorCount > 0 && !descriptors)) return RU_ERR_BAD_ARGUMENT;
    FormatEntry entry{};
    int64_t total = 0;
    const RuFormatWord* words = descriptors;
    for (int32_t d = 0; d < descriptorCount; ++d) {
        const DescriptorReader reader(words);
        if (!reader.Valid()) return RU_ERR_BAD_ARGUMENT;
        entry.record[RU_ENTRY_FORMAT_INDEX] = static_cast<uint32_t>(d);
        // Entry indexes run on across descriptors: after a first descriptor with three entries,
        // the second one starts at index 3.
        entry.record[RU_ENTRY_INDEX] = static_cast<uint32_t>(total);
        const int64_t visited = VisitDescriptor(reader, entry, visit);
        if (visited < 0) return RU_ERR_BAD_ARGUMENT;
        // A descriptor whose image types list no compressions has no entries and is not counted
        // here, yet it still uses up its RU_ENTRY_FORMAT_INDEX.
        if (visited > 0) ++*formats;
        total += visited;
        if (total > INT32_MAX) break;
        // Descriptors lie back to back, so the word count must cover the whole descriptor for the
        // next signature to be found.
        words += reader.WordCount();
    }
    return static_cast<int32_t>(total > INT32_MAX ? INT32_MAX : total);
}

// Cuts a longer text to RU_FORMAT_TEXT_SIZE - 1 bytes and always terminates it; `text` must have
// room for RU_FORMAT_TEXT_SIZE bytes.
void CopyText(char* text, const char* from)
{
    const size_t n = strnlen(from, RU_FORMAT_TEXT_SIZE - 1);
    std::memcpy(text, from, n);
    text[n] = '\0';
}

// The item of an entry: its text and number, or a status.
int32_t NameItem(const FormatEntry& entry, int32_t item, int32_t pair, RuDefaultTagsFn defaults,
                 const char** text, int32_t* number)
{
    // Success is zero or, for a default tag, a positive tag number; the callers take negative
    // results as errors.
    switch (item) {
    case RU_FORMAT_ITEM_NAME:
        *text = entry.nameText;
        *number = static_cast<int32_t>(entry.record[RU_ENTRY_FORMAT_ID]);
        return 0;
    case RU_FORMAT_ITEM_PATTERN:
        *text = entry.nameText + std::strlen(entry.nameText) + 1;
        *number = static_cast<int32_t>(entry.record[RU_ENTRY_FORMAT_ID]);
        return 0;
    case RU_FORMAT_ITEM_IMAGE_TYPE:
        *text = entry.imageTypeName;
        *number = static_cast<int32_t>(entry.record[RU_ENTRY_IMAGE_TYPE_CODE]);
        return 0;
    case RU_FORMAT_ITEM_COMPRESSION:
        *text = entry.compressionName;
        *number = static_cast<int32_t>(entry.record[RU_ENTRY_COMPRESSION]);
        return 0;
    case RU_FORMAT_ITEM_DEFAULT_TAG: {
        if (!defaults || pair < 0) return RU_ERR_RANGE;
        RuDefaultTagSet set{};
        // The count is checked against the array's size before it bounds `pair`, so a wrong count
        // from the driver cannot lead the index outside `pairs`.
        if (defaults(entry.record, 0, &set) != 0 || set.count < 0 || set.count > RU_DEFAULT_TAG_PAIRS)
            return RU_ERR_DEFAULTS;
        // With a count of 2, pairs 0 and 1 are answered and pair 2 gives RU_ERR_RANGE, so a host
        // can ask upwards until then.
        if (pair >= set.count) return RU_ERR_RANGE;
        *number = set.pairs[pair][1];
        // The tag number travels as the return value and the pair's second half as `number`. A tag
        // number of zero or less would pass for a status, so it is reported as RU_ERR_DEFAULTS.
        return set.pairs[pair][0] > 0 ? set.pairs[pair][0] : RU_ERR_DEFAULTS;
    }
    default:
        return RU_ERR_BAD_ARGUMENT;
    }
}

} // namespace

extern "C" {

// Walks the table with a visitor that does nothing. The return value counts entries, while `out`
// gets the descriptors that have any, capped at 65535, or 0 when the table is refused.
int32_t FormatTableCount(int32_t, int32_t, uint16_t* out, int32_t descriptorCount, const RuFormatWord* descriptors)
{
    int32_t formats = 0;
    const int32_t entries = VisitTable(descriptorCount, descriptors, [](const FormatEntry&) {}, &formats);
    if (out) *out = entries < 0 ? 0 : static_cast<uint16_t>(formats > UINT16_MAX ? UINT16_MAX : formats);
    return entries;
}

// `host1` is the entry's index across the whole table, `host2` the item wanted and `host3` the
// pair, which matters for default tags alone. Both outputs are optional and are reset first, so a
// refused call leaves them empty.
int32_t FormatTableName(int32_t host1, int32_t host2, int32_t host3, char* text, int32_t* out,
                        int32_t descriptorCount, const RuFormatWord* descriptors, RuDefaultTagsFn defaults)
{
    if (text) text[0] = '\0';
    if (out) *out = 0;
    if (host1 < 0) return RU_ERR_RANGE;
    FormatEntry found{};
    bool seen = false;
    int32_t formats = 0;
    const int32_t status = VisitTable(
        descriptorCount, descriptors,
        [&](const FormatEntry& entry) {
            if (entry.record[RU_ENTRY_INDEX] != static_cast<uint32_t>(host1)) return;
            // Copied because the visited entry lives only as long as the walk of its descriptor.
            // The walk goes on after the match, so a malformed descriptor further on still refuses
            // the call.
            found = entry;
            seen = true;
        },
        &formats);
    if (status < 0) return status;
    if (!seen) return RU_ERR_RANGE;
    const char* itemText = "";
    int32_t number = 0;
    const int32_t result = NameItem(found, host2, host3, defaults, &itemText, &number);
    if (result < 0) return result;
    if (text) CopyText(text, itemText);
    if (out) *out = number;
    return result;
}

} // extern "C"
