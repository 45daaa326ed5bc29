// The tag library's behaviour that the driver relies on.
#include <gtest/gtest.h>

#include <cstring>

#include "lumpda_tags.h"
#include "ruredori.h"

namespace {
// Gives each test an empty list of its own. A tag that joined the list is left to it; only one the
// list refused is freed by the test.
struct ListFixture : ::testing::Test {
    TagList list = nullptr;
    // A fatal failure here makes gtest skip the test body, so no test runs without a list.
    void SetUp() override { ASSERT_EQ(TagListCreate(&list), 0); }
    void TearDown() override { TagListFree(list); }
    Tag Add(int32_t number, int32_t type)
    {
        Tag tag = TagCreate(number, type, 0);
        EXPECT_EQ(TagListAdd(list, tag), 0);
        return tag;
    }
};
} // namespace

// The list keeps the order of adding, not of number: 4104 stays ahead of 2311. An index just
// outside either end gives null.
TEST_F(ListFixture, KeepsOrderAndFindsByNumber)
{
    Tag a = Add(4104, FIELD_ASCII);
    Tag b = Add(2311, FIELD_LONG);
    Tag c = Add(2314, FIELD_LONG);
    EXPECT_EQ(TagListCount(list), 3);
    EXPECT_EQ(TagListItem(list, 0), a);
    EXPECT_EQ(TagListItem(list, 2), c);
    EXPECT_EQ(TagListItem(list, 3), nullptr);
    EXPECT_EQ(TagListItem(list, -1), nullptr);
    EXPECT_EQ(TagListFind(list, 2311), b);
    EXPECT_EQ(TagListFind(list, 9999), nullptr);
}

TEST_F(ListFixture, RefusesASecondTagOfTheSameNumber)
{
    Add(259, FIELD_LONG);
    Tag again = TagCreate(259, FIELD_LONG, 0);
    EXPECT_EQ(TagListAdd(list, again), RU_ERR_DUPLICATE);
    TagFree(again);
}

TEST_F(ListFixture, NullTagIsAcceptedEverywhere)
{
    int32_t value = 5;
    uint32_t flags = 0;
    // A null tag gives a failing status and leaves the output as it was, so a caller can pass on
    // the result of TagListFind unchecked and keep its default.
    EXPECT_NE(TagGetLong(nullptr, &value), 0);
    EXPECT_EQ(value, 5);
    EXPECT_NE(TagSetLong(nullptr, 1), 0);
    EXPECT_NE(TagGetFlags(nullptr, &flags), 0);
    EXPECT_NE(TagGetData(nullptr, 0, FIELD_LONG, 1, &value), 0);
}

TEST_F(ListFixture, LongShortAndRationalValues)
{
    Tag width = Add(256, FIELD_LONG);
    Tag fill = Add(266, FIELD_SHORT);
    Tag res = Add(282, FIELD_RATIONAL);
    int32_t value = 0;
    EXPECT_NE(TagGetLong(width, &value), 0) << "a tag without a value has none";
    TagSetLong(width, -12345);
    TagSetLong(fill, 2);
    uint32_t pair[2] = {600, 2};
    EXPECT_EQ(TagSetData(res, 0, FIELD_RATIONAL, 1, pair), 0);

    EXPECT_EQ(TagGetLong(width, &value), 0);
    EXPECT_EQ(value, -12345);
    EXPECT_EQ(TagGetLong(fill, &value), 0);
    EXPECT_EQ(value, 2);
    uint32_t back[2] = {};
    EXPECT_EQ(TagGetData(res, 0, FIELD_RATIONAL, 1, back), 0);
    EXPECT_EQ(back[0], 600u);
    EXPECT_EQ(back[1], 2u);
    EXPECT_EQ(TagGetLong(res, &value), 0);
    EXPECT_EQ(value, 600) << "TagGetLong of a rational is its numerator";
    // A rational pair counts as one value, so index 1 is already past the end. TagGetData refuses
    // a type other than the stored one instead of converting.
    EXPECT_EQ(TagGetData(res, 1, FIELD_RATIONAL, 1, back), RU_ERR_RANGE);
    EXPECT_EQ(TagGetData(res, 0, FIELD_LONG, 1, back), RU_ERR_BAD_TYPE);
}

TEST_F(ListFixture, IndexedDataGrowsAsWritten)
{
    Tag tag = Add(1000, FIELD_LONG);
    const uint32_t values[3] = {7, 8, 9};
    // Three values from index 2 make a count of 2 + 3 = 5. Index 0, which was not written, reads
    // as 0, and index 4 holds values[2].
    EXPECT_EQ(TagSetData(tag, 2, FIELD_LONG, 3, values), 0);
    EXPECT_EQ(TagGetCount(tag), 5);
    uint32_t back[5] = {};
    EXPECT_EQ(TagGetData(tag, 0, FIELD_LONG, 5, back), 0);
    EXPECT_EQ(back[0], 0u);
    EXPECT_EQ(back[4], 9u);
    EXPECT_EQ(TagGetData(tag, 0, FIELD_LONG, -1, back), RU_ERR_BAD_ARGUMENT);
    // INT32_MAX plus a count of 1 does not fit in int32_t, and such a range must be refused.
    EXPECT_EQ(TagGetData(tag, INT32_MAX, FIELD_LONG, 1, back), RU_ERR_BAD_ARGUMENT);
}

TEST_F(ListFixture, AsciiTextIsNeverHandedOutCut)
{
    Tag name = Add(4104, FIELD_ASCII);
    char buffer[8];
    EXPECT_NE(TagGetData(name, 0, FIELD_ASCII, sizeof buffer, buffer), 0) << "no value yet";
    // The count of 100 is only a limit: the literal has 6 bytes with its zero, so the copy must
    // stop there.
    EXPECT_EQ(TagSetData(name, 0, FIELD_ASCII, 100, "a.pda"), 0);
    EXPECT_EQ(TagGetData(name, 0, FIELD_ASCII, sizeof buffer, buffer), 0);
    EXPECT_STREQ(buffer, "a.pda");
    EXPECT_EQ(TagSetData(name, 0, FIELD_ASCII, 100, "longer.pda"), 0);
    // longer.pda needs 11 bytes with its zero and buffer has 8. The failed get leaves an empty
    // string, not a cut one.
    EXPECT_EQ(TagGetData(name, 0, FIELD_ASCII, sizeof buffer, buffer), RU_ERR_RANGE);
    EXPECT_STREQ(buffer, "");
}

TEST_F(ListFixture, AddressValues)
{
    Tag base = Add(2324, FIELD_LONG);
    static const char kBase[] = "http://example.invalid/";
    EXPECT_EQ(TagSetAddress(base, kBase), 0);
    const void* back = nullptr;
    EXPECT_EQ(TagGetAddress(base, &back), 0);
    // Compares addresses, not text: the tag hands back the very pointer it was given.
    EXPECT_EQ(back, kBase);
    TagSetLong(base, 0);
    EXPECT_EQ(TagGetAddress(base, &back), 0);
    EXPECT_EQ(back, nullptr);
}

TEST_F(ListFixture, FlagsStartChangedAndAreKeptAsSet)
{
    Tag tag = Add(256, FIELD_LONG);
    uint32_t flags = 0;
    EXPECT_EQ(TagGetFlags(tag, &flags), 0);
    EXPECT_EQ(flags & TAG_FLAG_CHANGED, uint32_t{TAG_FLAG_CHANGED});
    // Replaces the whole flag word, so TAG_FLAG_CHANGED is gone until setting a value adds it back
    // beside the others.
    TagSetFlags(tag, TAG_FLAG_IN_STREAM);
    TagGetFlags(tag, &flags);
    EXPECT_EQ(flags, uint32_t{TAG_FLAG_IN_STREAM});
    TagSetLong(tag, 3);
    TagGetFlags(tag, &flags);
    EXPECT_EQ(flags, uint32_t{TAG_FLAG_IN_STREAM | TAG_FLAG_CHANGED}) << "setting a value marks it changed";
}
