// The description of the PDA format that the host lists: its display name and
// file pattern, one image type with three compressions, and the default
// attributes of a new document. The tag library counts and names the entries
// from PdaFormatDescriptor; each query first checks the tag library's version.
#include <cstring>
#include <memory>
#include <new>

#include "compression_map.h"
#include "lmdcom.h"
#include "lumpda.h"
#include "vazarod.h"

namespace {

// The display name and the file pattern, each followed by a zero byte.
constexpr char kNameText[] = "Calera (*.PDA)\0*.pda";
constexpr char kImageTypeBinary[] = "Binary";
constexpr char kCompressionG4[] = "CCITT Group 4";
constexpr char kCompressionG3[] = "CCITT Group 3";
constexpr char kCompressionNone[] = "None";
constexpr RuFormatWord kImageTypeBinaryCode = 0x800000;
constexpr int16_t kRequiredMajor = 51;
constexpr int16_t kRequiredMinor = 180;
constexpr int kDescriptorWords = 22;

RuFormatWord Address(const char* text) { return reinterpret_cast<RuFormatWord>(text); }

const RuFormatWord PdaFormatDescriptor[kDescriptorWords] = {
    RU_FORMAT_SIGNATURE,
    kDescriptorWords,
    Address(kNameText),
    PDA_FORMAT_ID,
    1, // read
    0, // single page
    1, // write
    1, // image types
    Address(kImageTypeBinary),
    kImageTypeBinaryCode,
    3, // compressions, the strongest first
    Address(kCompressionG4),
    PDA_COMPRESSION_MAP[2],
    Address(kCompressionG3),
    PDA_COMPRESSION_MAP[1],
    Address(kCompressionNone),
    PDA_COMPRESSION_MAP[0],
};

// The default attributes of a new document; the Compression value is the
// entry's at each query.
constexpr int kDefaultPairs = 7;
constexpr int32_t kDefaultTags[kDefaultPairs][2] = {
    {TAG_COMPRESSION, PDA_COMPRESSION_NONE},
    {1687, 1},
    {1688, 1},
    {1685, 1},
    {TAG_SAMPLES_PER_PIXEL, 1},
    {TAG_BITS_PER_SAMPLE, 1},
    {TAG_PHOTOMETRIC, 0},
};
enum DefaultPair { kPairCompression = 0, kPairSamplesPerPixel = 4, kPairBitsPerSample = 5, kPairPhotometric = 6 };

// The format record's word that names the entry's compression.
constexpr int kRecordCompressionWord = 6;

using PdaDefaultTagSet = RuDefaultTagSet;

int32_t PdaDefaultTags(const uint32_t* formatRecord, int32_t, PdaDefaultTagSet* out)
{
    out->count = kDefaultPairs;
    std::memcpy(out->pairs, kDefaultTags, sizeof kDefaultTags);
    out->pairs[kPairCompression][1] = static_cast<int32_t>(formatRecord[kRecordCompressionWord]);
    out->pairs[kPairSamplesPerPixel][1] = 1;
    out->pairs[kPairBitsPerSample][1] = 1;
    out->pairs[kPairPhotometric][1] = 0;
    return 0;
}

// The display name in its form to show, in a buffer of its own (n + 1 bytes).
struct DisplayName {
    std::unique_ptr<char[]> scratch;
    const char* text = nullptr; // where the locale library put the form to show
    size_t size = 0;            // bytes of the form, terminator included
};

bool PrepareDisplayName(DisplayName& name)
{
    const int32_t n = LocStrLen(kNameText);
    if (n < 0) return false;
    name.size = static_cast<size_t>(n) + 1;
    name.scratch.reset(new (std::nothrow) char[name.size]);
    if (!name.scratch) return false;
    name.text = LocStrCopy(name.scratch.get(), kNameText, static_cast<int32_t>(name.size));
    return name.text != nullptr;
}

// The version check of a format query, with the display name it names.
int32_t CheckTagLibrary()
{
    DisplayName name;
    if (!PrepareDisplayName(name)) return ERR_NO_MEMORY;
    return CheckTagLibraryVersion(kRequiredMajor, kRequiredMinor, name.text);
}

} // namespace

extern "C" {

// Writes the display name in its form to show, with its terminator, into text
// (room for 15 bytes in this build's language). 0, or ERR_NO_MEMORY with an
// empty text.
int32_t LumPdaGetName(char* text)
{
    if (!text) return ERR_INVALID_PARAMETER;
    DisplayName name;
    if (!PrepareDisplayName(name)) {
        text[0] = '\0';
        return ERR_NO_MEMORY;
    }
    std::memcpy(text, name.text, name.size);
    return 0;
}

// The number of format entries as the tag library counts them, or 0 when the
// tag library is too old (the user is warned). *out, when given, is cleared
// and then filled by the tag library.
int32_t LumPdaGetFormatCount(int32_t host1, int32_t host2, uint16_t* out)
{
    const int32_t check = CheckTagLibrary();
    if (out) *out = 0;
    if (check < 0) return 0;
    return FormatTableCount(host1, host2, out, 1, PdaFormatDescriptor);
}

// One item of a format entry as the tag library names it (ruredori.h), or
// ERR_TAG_LIBRARY_VERSION when the tag library is too old. text and *out, when
// given, are cleared first.
int32_t LumPdaGetFormatName(int32_t host1, int32_t host2, int32_t host3, char* text, int32_t* out)
{
    const int32_t check = CheckTagLibrary();
    if (out) *out = 0;
    if (text) text[0] = '\0';
    if (check < 0) return check;
    return FormatTableName(host1, host2, host3, text, out, 1, PdaFormatDescriptor, PdaDefaultTags);
}

} // extern "C"
