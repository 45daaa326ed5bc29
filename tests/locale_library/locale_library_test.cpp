// The locale library: with no other language every text is its own form to
// show, and no text, however long, is read or written beyond its buffer.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "vazarod.h"

// Calls the text functions directly, with no state shared between the tests. LocStrLen leaves the
// terminator out, while the size from LocStrLookup includes it and can be passed on as the room
// for a copy. Fill bytes in the destinations show where a copy stopped.
TEST(LocaleLibrary, TextsAreTheirOwnFormToShow)
{
    const std::string longText(1 << 20, 'L');
    for (const std::string& text : {std::string(""), std::string("Calera (*.PDA)"), longText}) {
        const auto length = static_cast<int32_t>(text.size());
        EXPECT_EQ(LocStrLen(text.c_str()), length);
        int32_t size = -1;
        EXPECT_EQ(LocStrLookup(text.c_str(), &size), nullptr);
        EXPECT_EQ(size, length + 1);
        // One byte longer than the text and filled with 0x5A, so a terminator at the text's end
        // can only come from LocStrCopy.
        std::string copy(text.size() + 1, '\x5A');
        EXPECT_EQ(LocStrCopy(copy.data(), text.c_str(), size), copy.data());
        EXPECT_STREQ(copy.c_str(), text.c_str());
    }
    EXPECT_EQ(LocStrLookup("x", nullptr), nullptr);
}

TEST(LocaleLibrary, CopiesAreCutToTheirSizeAndTerminated)
{
    const struct {
        int32_t size;
        const char* expected; // null: the destination is left alone
    } cases[] = {
        {8, "is vers"}, {1, ""}, {0, nullptr}, {-5, nullptr}, {100, "is version %d.%d"},
    };
    for (const auto& c : cases) {
        for (bool fetch : {false, true}) {
            char destination[128];
            std::memset(destination, 0x5A, sizeof destination);
            if (fetch) EXPECT_EQ(LocStrFetch(destination, "is version %d.%d", c.size), 0);
            else EXPECT_EQ(LocStrCopy(destination, "is version %d.%d", c.size), destination);
            if (c.expected) EXPECT_STREQ(destination, c.expected) << "size " << c.size;
            else EXPECT_EQ(destination[0], 0x5A) << "size " << c.size;
            // Index of the first byte past the terminator: size 8 gives 7 characters, so index 8
            // must keep its fill. Size 100 stops before index 17, which also rules out zero
            // padding.
            const size_t written = c.expected ? std::strlen(c.expected) + 1 : 0;
            EXPECT_EQ(destination[written], 0x5A) << "size " << c.size << ": wrote beyond the text";
        }
    }
}

TEST(LocaleLibrary, NullTextsAreEmpty)
{
    EXPECT_EQ(LocStrLen(nullptr), 0);
    int32_t size = 0;
    EXPECT_EQ(LocStrLookup(nullptr, &size), nullptr);
    EXPECT_EQ(size, 1);
    char destination[4] = "abc";
    // The destination starts as "abc", so leaving it untouched would fail.
    LocStrCopy(destination, nullptr, 4);
    EXPECT_STREQ(destination, "");
}
