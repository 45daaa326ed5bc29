// The driver's description of the PDA format, as a host sees it through
// liblumpda.so and the tag library.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "program_run.h"
#include "lumpda.h"

namespace {

// The host is a separate program, so the driver is loaded the way a real host loads it.
// LUM_BIN_DIR must be a string the build defines.
std::string FormatHost() { return std::string(LUM_BIN_DIR) + "/lum_format_host"; }

} // namespace

TEST(FormatDescription, HostListsTheFormatWithItsCompressionsAndDefaults)
{
    const RunResult run = RunProgram(FormatHost(), {"list"});
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_EQ(run.err, "");
    // Drops the first line, whose library path differs between machines. Without a newline, find
    // gives npos, npos + 1 wraps to 0, and the whole output is compared instead of substr
    // throwing.
    const std::string listing = run.out.substr(run.out.find('\n') + 1);
    // One descriptor yields three entries, one for each compression. They differ only in the
    // compression and in the value of default tag 259, which repeats its code: 4, 3, 1.
    EXPECT_EQ(listing,
              "display name: Calera (*.PDA)\n"
              "formats: 3 entries, 1 descriptors\n"
              "entry 0\n"
              "  name: \"Calera (*.PDA)\" 0x20000\n"
              "  pattern: \"*.pda\" 0x20000\n"
              "  image type: \"Binary\" 0x800000\n"
              "  compression: \"CCITT Group 4\" 0x4\n"
              "  defaults: 259=4 1687=1 1688=1 1685=1 277=1 258=1 262=0\n"
              "entry 1\n"
              "  name: \"Calera (*.PDA)\" 0x20000\n"
              "  pattern: \"*.pda\" 0x20000\n"
              "  image type: \"Binary\" 0x800000\n"
              "  compression: \"CCITT Group 3\" 0x3\n"
              "  defaults: 259=3 1687=1 1688=1 1685=1 277=1 258=1 262=0\n"
              "entry 2\n"
              "  name: \"Calera (*.PDA)\" 0x20000\n"
              "  pattern: \"*.pda\" 0x20000\n"
              "  image type: \"Binary\" 0x800000\n"
              "  compression: \"None\" 0x1\n"
              "  defaults: 259=1 1687=1 1688=1 1685=1 277=1 258=1 262=0\n");
}

TEST(FormatDescription, GetNameWritesTheDisplayNameAndOneZeroByte)
{
    char text[32];
    // The name has 14 characters, so its zero byte lands at index 14 and index 15 must still hold
    // the fill.
    std::memset(text, 0x5A, sizeof text);
    EXPECT_EQ(LumPdaGetName(text), 0);
    EXPECT_STREQ(text, "Calera (*.PDA)");
    EXPECT_EQ(text[15], 0x5A) << "the file pattern is not copied";
}

TEST(FormatDescription, NullOutArgumentsAreSkipped)
{
    EXPECT_EQ(LumPdaGetFormatCount(0, 0, nullptr), 3);
    EXPECT_EQ(LumPdaGetFormatName(0, RU_FORMAT_ITEM_NAME, 0, nullptr, nullptr), 0);
    // For a default tag the return value is the tag number itself, not a zero status.
    EXPECT_EQ(LumPdaGetFormatName(2, RU_FORMAT_ITEM_DEFAULT_TAG, 0, nullptr, nullptr), TAG_COMPRESSION);
    int32_t number = 0;
    EXPECT_EQ(LumPdaGetFormatName(1, RU_FORMAT_ITEM_COMPRESSION, 0, nullptr, &number), 0);
    EXPECT_EQ(number, PDA_COMPRESSION_G3);
}

TEST(FormatDescription, QueriesOutsideTheTableClearTheOutValues)
{
    // Valid entries are 0 to 2 and valid pairs 0 to 6, so these cases lie just outside either end.
    // An unknown item gets a status of its own.
    const struct {
        int32_t entry, item, pair, status;
    } cases[] = {
        {3, RU_FORMAT_ITEM_NAME, 0, RU_ERR_RANGE},
        {-1, RU_FORMAT_ITEM_NAME, 0, RU_ERR_RANGE},
        {0, RU_FORMAT_ITEM_DEFAULT_TAG, 7, RU_ERR_RANGE},
        {0, RU_FORMAT_ITEM_DEFAULT_TAG, -1, RU_ERR_RANGE},
        {0, 99, 0, RU_ERR_BAD_ARGUMENT},
    };
    for (const auto& c : cases) {
        // Both out-values start stale, so that clearing them can be told from leaving them alone.
        char text[RU_FORMAT_TEXT_SIZE] = "stale";
        int32_t number = -7;
        EXPECT_EQ(LumPdaGetFormatName(c.entry, c.item, c.pair, text, &number), c.status)
            << "entry " << c.entry << " item " << c.item << " pair " << c.pair;
        EXPECT_STREQ(text, "");
        EXPECT_EQ(number, 0);
    }
}
