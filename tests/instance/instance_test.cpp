// The driver instance: creation both ways, release, the last failure and the
// instance's stream table, through liblumpda.so.
#include <gtest/gtest.h>

#include <cstring>

#include "faulty_streams.h"
#include "lumpda.h"
#include "memory_streams.h"

namespace {

// Checks the list that LumPdaNew makes by itself, first by position for numbers and types, then by
// number for the values.
TEST(Instance, NewBuildsTheDefaultDocumentTagsInOrder)
{
    PdaInstance instance = nullptr;
    ASSERT_EQ(LumPdaNew(&instance), 0);
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(LumPdaError(instance), 0);

    TagList tags = LumPdaDocTags(instance);
    // Must hold before the loop below, which indexes the list and the table of expected tags up to
    // 4.
    ASSERT_EQ(TagListCount(tags), 5);
    struct Expected {
        int32_t number, type;
    } const expected[] = {{TAG_DOC_NAME, FIELD_ASCII},
                          {TAG_FILE_FORMAT, FIELD_LONG},
                          {TAG_STREAM_USER, FIELD_LONG},
                          {TAG_STREAM_BASE, FIELD_LONG},
                          {TAG_OPEN_MODE, FIELD_LONG}};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(TagGetNumber(TagListItem(tags, i)), expected[i].number) << "tag " << i;
        EXPECT_EQ(TagGetType(TagListItem(tags, i)), expected[i].type) << "tag " << i;
    }

    int32_t value = 0;
    EXPECT_EQ(TagGetLong(TagListFind(tags, TAG_FILE_FORMAT), &value), 0);
    EXPECT_EQ(value, 0x20000);
    EXPECT_EQ(TagGetLong(TagListFind(tags, TAG_STREAM_USER), &value), 0);
    EXPECT_EQ(value, 0x4C554D56);
    EXPECT_EQ(TagGetLong(TagListFind(tags, TAG_OPEN_MODE), &value), 0);
    EXPECT_EQ(value, 0x10002);
    // Starts as a non-null address, so the null expected below can only come from the call.
    const void* base = &value;
    EXPECT_EQ(TagGetAddress(TagListFind(tags, TAG_STREAM_BASE), &base), 0);
    EXPECT_EQ(base, nullptr);
    EXPECT_EQ(TagGetCount(TagListFind(tags, TAG_DOC_NAME)), 0) << "the name is left for the host";

    EXPECT_EQ(LumPdaFree(instance), 0); // frees its own list: the sanitizer build checks
}

// LumPdaNew2 works on the very list it is given: LumPdaDocTags returns the same handle. The
// instance is freed first and the list used afterwards, which would fail or trip a sanitizer if
// LumPdaFree had released it.
TEST(Instance, New2UsesTheHostsListAndLeavesItToTheHost)
{
    TagList list = nullptr;
    ASSERT_EQ(TagListCreate(&list), 0);
    PdaInstance instance = nullptr;
    ASSERT_EQ(LumPdaNew2(&instance, list), 0);
    EXPECT_EQ(LumPdaDocTags(instance), list);
    EXPECT_EQ(LumPdaError(instance), 0);
    EXPECT_EQ(LumPdaFree(instance), 0);

    // Still the host's, alive and usable.
    EXPECT_EQ(TagListAdd(list, TagCreate(TAG_FILE_FORMAT, FIELD_LONG, 0)), 0);
    EXPECT_EQ(TagListCount(list), 1);
    // The test created this list, so it releases it; in the test above LumPdaFree did that for the
    // instance's own.
    TagListFree(list);
}

TEST(Instance, StartsWithTheDefaultStreamTable)
{
    PdaInstance instance = nullptr;
    ASSERT_EQ(LumPdaNew(&instance), 0);
    IOFns table;
    // Filled with a pattern that is neither version 3 nor a null pointer, so the version and the
    // spare slots pass only if the call writes them.
    std::memset(&table, 0xAB, sizeof table);
    EXPECT_EQ(LumPdaGetIOFns(instance, &table), 0);
    EXPECT_EQ(table.version, 3);
    EXPECT_NE(table.Create, nullptr);
    EXPECT_NE(table.Delete, nullptr);
    EXPECT_NE(table.Open, nullptr);
    EXPECT_NE(table.Close, nullptr);
    EXPECT_NE(table.Write, nullptr);
    EXPECT_NE(table.Read, nullptr);
    EXPECT_NE(table.Seek, nullptr);
    for (int i = 0; i < IOFNS_SPARE_SLOTS; ++i) EXPECT_EQ(table.spare[i], nullptr) << "spare " << i;
    LumPdaFree(instance);
}

// Gives a spare slot a recognisable non-null address; the tests here never call it.
void SpareSlot() {}

// What is set must come back bit for bit, including a version other than the default 3 and a used
// spare slot, so a copy of the seven known functions alone would not pass.
TEST(Instance, GetIOFnsYieldsTheWholeTableThatWasSet)
{
    PdaInstance instance = nullptr;
    ASSERT_EQ(LumPdaNew(&instance), 0);
    IOFns set = MemoryStreams::Table();
    set.version = 9; // taken without examination
    set.spare[4] = SpareSlot;
    EXPECT_EQ(LumPdaSetIOFns(instance, &set), 0);
    IOFns got{};
    EXPECT_EQ(LumPdaGetIOFns(instance, &got), 0);
    // Compares all bytes of the table, so slots that have no check of their own count too.
    EXPECT_EQ(std::memcmp(&got, &set, sizeof got), 0);
    LumPdaFree(instance);
}

// With no document open, closing still returns 0, and neither the close nor the free may reach the
// streams.
TEST(Instance, FreeWithoutADocumentMakesNoStreamCall)
{
    MemoryStreams::Clear();
    FaultyStreams::Install(MemoryStreams::Table());
    PdaInstance instance = nullptr;
    ASSERT_EQ(LumPdaNew(&instance), 0);
    // Replaces the default table before the close and the free, so that a stream call from either
    // would show in the counts read below.
    LumPdaSetIOFns(instance, &FaultyStreams::Table());
    EXPECT_EQ(LumPdaDocClose(instance), 0);
    EXPECT_EQ(LumPdaFree(instance), 0);
    for (int op = 0; op < kIoOpCount; ++op) EXPECT_EQ(FaultyStreams::Calls(static_cast<IoOp>(op)), 0);
}

} // namespace
