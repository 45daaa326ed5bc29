// The tag library's format tables with descriptors of every shape, well formed
// or not: counts, names and default pairs, never a read outside a descriptor.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ruredori.h"

namespace {

// A descriptor stores texts as addresses in its integer words. Nothing is copied, so the text must
// outlive the table built from it.
RuFormatWord Address(const char* text) { return reinterpret_cast<RuFormatWord>(text); }

// A descriptor of one format with the given image types, each "name, code,
// compression count, (name, value)..." already laid out in words.
std::vector<RuFormatWord> Descriptor(const char* nameText, RuFormatWord formatId, std::vector<RuFormatWord> types,
                                     RuFormatWord imageTypes)
{
    // Eight header words, the last being the number of image types; the image types follow from
    // index 8. The word count stays 0 until the final size is known.
    std::vector<RuFormatWord> d = {RU_FORMAT_SIGNATURE, 0, Address(nameText), formatId, 1, 0, 1, imageTypes};
    d.insert(d.end(), types.begin(), types.end());
    d.resize(d.size() + 2, 0);
    // Set after the resize because the count includes the two closing zero words. A descriptor
    // with one image type and one compression has 8 + 5 + 2 = 15 words, and in a table the next
    // one starts exactly that many words on.
    d[RU_FD_WORD_COUNT] = d.size();
    return d;
}

// One array holds two strings: the name, a zero byte, then the file pattern that
// RU_FORMAT_ITEM_PATTERN returns.
const char kNames[] = "First\0*.one";
const char kOther[] = "Second\0*.two";

std::vector<RuFormatWord> TwoFormats()
{
    // The first descriptor contributes one entry. The second contributes two from Binary and none
    // from Color, which has no compressions, so the table has 1 + 2 + 0 = 3 entries.
    auto a = Descriptor(kNames, 7, {Address("Gray"), 0x10, 1, Address("Packed"), 32773}, 1);
    auto b = Descriptor(kOther, 8,
                        {Address("Binary"), 0x20, 2, Address("G4"), 4, Address("None"), 1, Address("Color"), 0x30, 0},
                        2);
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Hands parts of the entry's record back as default values, so a test can see which record the
// library passed to the callback.
int32_t EchoCompression(const uint32_t* record, int32_t, RuDefaultTagSet* out)
{
    out->count = 2;
    out->pairs[0][0] = 259;
    out->pairs[0][1] = static_cast<int32_t>(record[RU_ENTRY_COMPRESSION]);
    out->pairs[1][0] = 2311;
    out->pairs[1][1] = static_cast<int32_t>(record[RU_ENTRY_FORMAT_ID]);
    return 0;
}
int32_t Fails(const uint32_t*, int32_t, RuDefaultTagSet*) { return -1; }
int32_t TooMany(const uint32_t*, int32_t, RuDefaultTagSet* out)
{
    // One more than the pairs array holds: the library has to reject the count before it indexes
    // the array with it.
    out->count = RU_DEFAULT_TAG_PAIRS + 1;
    return 0;
}

} // namespace

TEST(FormatTable, EntriesRunOverEveryCompressionOfEveryDescriptor)
{
    const auto table = TwoFormats();
    uint16_t formats = 0;
    // The return value counts entries, while the out-value counts descriptors.
    EXPECT_EQ(FormatTableCount(0, 0, &formats, 2, table.data()), 3);
    EXPECT_EQ(formats, 2);

    // The number that goes with a text depends on the item: the format id for name and pattern,
    // the code for image type and compression. Entry 1 is the first one of the second descriptor.
    const struct {
        int32_t entry, item;
        const char* text;
        int32_t number;
    } cases[] = {
        {0, RU_FORMAT_ITEM_NAME, "First", 7},      {0, RU_FORMAT_ITEM_PATTERN, "*.one", 7},
        {0, RU_FORMAT_ITEM_COMPRESSION, "Packed", 32773}, {1, RU_FORMAT_ITEM_NAME, "Second", 8},
        {1, RU_FORMAT_ITEM_IMAGE_TYPE, "Binary", 0x20}, {2, RU_FORMAT_ITEM_COMPRESSION, "None", 1},
        {2, RU_FORMAT_ITEM_PATTERN, "*.two", 8},
    };
    for (const auto& c : cases) {
        char text[RU_FORMAT_TEXT_SIZE];
        int32_t number = 0;
        EXPECT_EQ(FormatTableName(c.entry, c.item, 0, text, &number, 2, table.data(), EchoCompression), 0);
        EXPECT_STREQ(text, c.text) << "entry " << c.entry << " item " << c.item;
        EXPECT_EQ(number, c.number) << "entry " << c.entry << " item " << c.item;
    }
}

TEST(FormatTable, DefaultPairsComeFromTheCallbackForTheEntry)
{
    const auto table = TwoFormats();
    int32_t value = 0;
    EXPECT_EQ(FormatTableName(1, RU_FORMAT_ITEM_DEFAULT_TAG, 0, nullptr, &value, 2, table.data(), EchoCompression), 259);
    EXPECT_EQ(value, 4);
    EXPECT_EQ(FormatTableName(2, RU_FORMAT_ITEM_DEFAULT_TAG, 1, nullptr, &value, 2, table.data(), EchoCompression), 2311);
    EXPECT_EQ(value, 8);
    // The callback filled two pairs, so pair 2 is past the end. Having no callback counts as
    // having no pairs and gives the same status, but a callback that fails or overfills gives
    // RU_ERR_DEFAULTS.
    EXPECT_EQ(FormatTableName(2, RU_FORMAT_ITEM_DEFAULT_TAG, 2, nullptr, &value, 2, table.data(), EchoCompression),
              RU_ERR_RANGE);
    EXPECT_EQ(FormatTableName(0, RU_FORMAT_ITEM_DEFAULT_TAG, 0, nullptr, &value, 2, table.data(), nullptr), RU_ERR_RANGE);
    EXPECT_EQ(FormatTableName(0, RU_FORMAT_ITEM_DEFAULT_TAG, 0, nullptr, &value, 2, table.data(), Fails),
              RU_ERR_DEFAULTS);
    EXPECT_EQ(FormatTableName(0, RU_FORMAT_ITEM_DEFAULT_TAG, 0, nullptr, &value, 2, table.data(), TooMany),
              RU_ERR_DEFAULTS);
}

TEST(FormatTable, MalformedDescriptorsAreRefused)
{
    const auto good = Descriptor(kNames, 7, {Address("Gray"), 0x10, 1, Address("Packed"), 32773}, 1);
    auto badSignature = good;
    badSignature[RU_FD_SIGNATURE] = 0xFFFF0002;
    auto tooShort = good;
    // With this word count the descriptor ends just before the word that holds the number of image
    // types.
    tooShort[RU_FD_WORD_COUNT] = RU_FD_IMAGE_TYPES;
    auto noName = good;
    noName[RU_FD_NAME_TEXT] = 0;
    auto typesBeyondEnd = good;
    typesBeyondEnd[RU_FD_IMAGE_TYPES] = 1000;
    auto compressionsBeyondEnd = good;
    // The first image type starts one word after RU_FD_IMAGE_TYPES with its name and code, so + 3
    // is its compression count.
    compressionsBeyondEnd[RU_FD_IMAGE_TYPES + 3] = 1000;
    auto cutBeforeLastWord = good;
    cutBeforeLastWord[RU_FD_WORD_COUNT] = good.size() - 3; // ends inside the compression pair

    const struct {
        const char* what;
        const std::vector<RuFormatWord>* table;
    } cases[] = {
        {"signature", &badSignature},           {"word count", &tooShort},
        {"name text", &noName},                 {"image types", &typesBeyondEnd},
        {"compressions", &compressionsBeyondEnd}, {"cut pair", &cutBeforeLastWord},
    };
    for (const auto& c : cases) {
        // A nonzero start shows that the count is cleared on refusal too.
        uint16_t formats = 9;
        EXPECT_EQ(FormatTableCount(0, 0, &formats, 1, c.table->data()), RU_ERR_BAD_ARGUMENT) << c.what;
        EXPECT_EQ(formats, 0) << c.what;
        char text[RU_FORMAT_TEXT_SIZE] = "stale";
        EXPECT_EQ(FormatTableName(0, RU_FORMAT_ITEM_NAME, 0, text, nullptr, 1, c.table->data(), nullptr),
                  RU_ERR_BAD_ARGUMENT)
            << c.what;
        EXPECT_STREQ(text, "") << c.what;
    }
    EXPECT_EQ(FormatTableCount(0, 0, nullptr, -1, good.data()), RU_ERR_BAD_ARGUMENT);
    EXPECT_EQ(FormatTableCount(0, 0, nullptr, 1, nullptr), RU_ERR_BAD_ARGUMENT);
    // A null table is accepted when there are no descriptors to read; with one descriptor it is
    // refused.
    EXPECT_EQ(FormatTableCount(0, 0, nullptr, 0, nullptr), 0);
}

TEST(FormatTable, LongTextsAreCutToTheHostsRoom)
{
    // Appending '\0' as a char keeps the zero inside the string, so the pattern follows the name
    // as in kNames. The string must stay alive while the table is used.
    const std::string longName = std::string(1000, 'N') + '\0' + "*.long";
    const auto table = Descriptor(longName.c_str(), 7, {Address("Gray"), 0x10, 1, Address("Packed"), 1}, 1);
    // The eight spare bytes keep the fill and would show a write past the room a host provides.
    char text[RU_FORMAT_TEXT_SIZE + 8];
    std::memset(text, 0x5A, sizeof text);
    EXPECT_EQ(FormatTableName(0, RU_FORMAT_ITEM_NAME, 0, text, nullptr, 1, table.data(), nullptr), 0);
    // The text is cut to RU_FORMAT_TEXT_SIZE - 1 characters, which leaves the last byte for the
    // terminating zero.
    EXPECT_EQ(std::string(text), std::string(RU_FORMAT_TEXT_SIZE - 1, 'N'));
    EXPECT_EQ(text[RU_FORMAT_TEXT_SIZE], 0x5A);
}
