// Every operation of the entry table given a null instance, a null page or a
// null pointer that it needs: a status, never a crash, and nothing touched.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "lumpda.h"
#include "memory_streams.h"
#include "pda_host.h"

namespace {

// Calls driver functions with null arguments and compares the status that comes back. Cases that
// fit in one call are rows of kNullCases, run by a single parameterized test; those that return a
// pointer or need a tag list or an open document have tests of their own. In the table, a null
// instance or page gives ERR_INVALID_HANDLE and another missing pointer ERR_INVALID_PARAMETER.
struct NullCase {
    const char* label;
    // The closure runs inside the test, so instances and buffers it needs are made then and not
    // while the table is being initialized.
    std::function<int32_t()> call;
    int32_t expected;
};

void PrintTo(const NullCase& c, std::ostream* out) { *out << c.label; }

class NullArguments : public ::testing::TestWithParam<NullCase> {};

TEST_P(NullArguments, AreRefusedWithAStatus)
{
    EXPECT_EQ(GetParam().call(), GetParam().expected);
}

// An instance without a document, freed when the case is done.
struct SpareInstance {
    PdaInstance instance = nullptr;
    SpareInstance() { LumPdaNew(&instance); }
    // The destructor runs after the case has computed its return value, so the instance is valid
    // throughout the call. A copy would free the same instance twice; keep it a local variable.
    ~SpareInstance() { LumPdaFree(instance); }
};

// New2WithoutAnOut passes a null tag list too, but it is the missing out pointer that is refused:
// LumPdaNew2 accepts a null list, as a later test shows.
const NullCase kNullCases[] = {
    {"SetupWithoutATable", [] { int32_t value = 0; return LumIFSetup(&value, nullptr); }, ERR_INVALID_PARAMETER},
    {"SetupWithoutAValue", [] { LumPdaEntryTable table; return LumIFSetup(nullptr, &table); }, ERR_INVALID_PARAMETER},
    {"NewWithoutAnOut", [] { return LumPdaNew(nullptr); }, ERR_INVALID_PARAMETER},
    {"New2WithoutAnOut", [] { return LumPdaNew2(nullptr, nullptr); }, ERR_INVALID_PARAMETER},
    {"Free", [] { return LumPdaFree(nullptr); }, ERR_INVALID_HANDLE},
    {"Error", [] { return LumPdaError(nullptr); }, ERR_INVALID_HANDLE},
    {"DocOpen", [] { return LumPdaDocOpen(nullptr); }, ERR_INVALID_HANDLE},
    {"DocClose", [] { return LumPdaDocClose(nullptr); }, ERR_INVALID_HANDLE},
    {"DocPageCount", [] { return LumPdaDocPageCount(nullptr); }, ERR_INVALID_HANDLE},
    {"DocPageCheck", [] { int32_t value = 0; return LumPdaDocPageCheck(nullptr, 1, &value); }, ERR_INVALID_HANDLE},
    {"DocPageMove", [] { return LumPdaDocPageMove(nullptr, 1, 1, 1); }, ERR_INVALID_HANDLE},
    {"DocPageDelete", [] { return LumPdaDocPageDelete(nullptr, 1, 1); }, ERR_INVALID_HANDLE},
    {"PageOpen", [] { PdaPage page = nullptr; return LumPdaPageOpen(nullptr, &page, 1, PDA_PAGE_READ); },
     ERR_INVALID_HANDLE},
    {"PageOpenWithoutAnOut", [] { SpareInstance s; return LumPdaPageOpen(s.instance, nullptr, 1, PDA_PAGE_WRITE); },
     ERR_INVALID_PARAMETER},
    {"PageReset", [] { return LumPdaPageReset(nullptr); }, ERR_INVALID_HANDLE},
    {"PageClose", [] { return LumPdaPageClose(nullptr); }, ERR_INVALID_HANDLE},
    {"PageRead", [] { char buffer[4]; return LumPdaPageRead(nullptr, buffer, 4); }, ERR_INVALID_HANDLE},
    {"PageWrite", [] { return LumPdaPageWrite(nullptr, "abcd", 4); }, ERR_INVALID_HANDLE},
    {"PageGetData", [] { char buffer[4]; return LumPdaPageGetData(nullptr, nullptr, 0, FIELD_ASCII, 4, buffer); },
     ERR_INVALID_HANDLE},
    {"GetNameWithoutAText", [] { return LumPdaGetName(nullptr); }, ERR_INVALID_PARAMETER},
    {"SetIOFns", [] { return LumPdaSetIOFns(nullptr, &MemoryStreams::Table()); }, ERR_INVALID_HANDLE},
    {"SetIOFnsWithoutATable", [] { SpareInstance s; return LumPdaSetIOFns(s.instance, nullptr); },
     ERR_INVALID_PARAMETER},
    {"GetIOFns", [] { IOFns table; return LumPdaGetIOFns(nullptr, &table); }, ERR_INVALID_HANDLE},
    {"GetIOFnsWithoutATable", [] { SpareInstance s; return LumPdaGetIOFns(s.instance, nullptr); },
     ERR_INVALID_PARAMETER},
};

// The labels become test names, so each must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(Operations, NullArguments, ::testing::ValuesIn(kNullCases),
                         [](const ::testing::TestParamInfo<NullCase>& c) { return c.param.label; });

// The parameterized cases run under Operations/NullArguments, so these plain tests can use the
// same suite name without a clash.
TEST(NullArguments, TagListsOfNoInstanceOrPageAreNull)
{
    EXPECT_EQ(LumPdaDocTags(nullptr), nullptr);
    EXPECT_EQ(LumPdaPageTags(nullptr), nullptr);
}

TEST(NullArguments, SetupWithoutATableLeavesTheValueAlone)
{
    int32_t value = -7;
    EXPECT_EQ(LumIFSetup(&value, nullptr), ERR_INVALID_PARAMETER);
    EXPECT_EQ(value, -7);
}

TEST(NullArguments, AnInstanceOnAMissingOrEmptyTagListOpensNothingAndIsFreed)
{
    TagList empty = nullptr;
    ASSERT_EQ(TagListCreate(&empty), 0);
    // The cast gives both elements the type TagList, without which the braced list has no common
    // type to loop over.
    for (TagList list : {static_cast<TagList>(nullptr), empty}) {
        SCOPED_TRACE(list ? "empty list" : "no list");
        PdaInstance instance = nullptr;
        // Creating the instance succeeds even without a name; the lack of one is reported only
        // when the document is opened.
        ASSERT_EQ(LumPdaNew2(&instance, list), 0);
        EXPECT_EQ(LumPdaDocOpen(instance), ERR_INVALID_PARAMETER) << "no document name";
        EXPECT_EQ(LumPdaError(instance), ERR_INVALID_PARAMETER);
        EXPECT_EQ(LumPdaFree(instance), 0);
    }
    // The list is still readable after both instances were freed, so it stays the host's property
    // and the host frees it.
    EXPECT_EQ(TagListCount(empty), 0) << "the host's list is left as it was";
    TagListFree(empty);
}

// A null buffer with bytes to move is refused like any bad count: -1 with the
// status recorded, and the page stays where it was.
TEST(NullArguments, TransfersWithoutABufferMoveNothing)
{
    // The streams are shared by name, so anything an earlier test stored is dropped first.
    MemoryStreams::Clear();
    const PdaHost::Bytes data = {'p', 'a', 'g', 'e'};
    ASSERT_EQ(PdaHost::WriteDocument(MemoryStreams::Table(), "doc", {}, data), 0);
    PdaHost::Instance host(MemoryStreams::Table(), "doc");
    ASSERT_EQ(host.Open(), 0);

    PdaPage page = nullptr;
    ASSERT_EQ(LumPdaPageOpen(host.get(), &page, 1, PDA_PAGE_READ), 0);
    EXPECT_EQ(LumPdaPageRead(page, nullptr, 4), -1);
    EXPECT_EQ(LumPdaError(host.get()), ERR_INVALID_PARAMETER);
    EXPECT_EQ(LumPdaPageRead(page, nullptr, 0), 0) << "nothing asked, nothing needed";
    int32_t status = -1;
    // All four bytes still come back, which shows that neither the refused read nor the empty one
    // moved the position.
    EXPECT_EQ(PdaHost::ReadToEnd(host.get(), page, 3, &status), data);
    EXPECT_EQ(status, 0);
    ASSERT_EQ(LumPdaPageClose(page), 0);

    ASSERT_EQ(LumPdaPageOpen(host.get(), &page, 1, PDA_PAGE_WRITE), 0);
    EXPECT_EQ(LumPdaPageWrite(page, nullptr, 4), -1);
    EXPECT_EQ(LumPdaError(host.get()), ERR_INVALID_PARAMETER);
    // The refused write leaves the page open and usable: the same count with a real buffer is
    // taken.
    EXPECT_EQ(LumPdaPageWrite(page, data.data(), 4), 4);
    ASSERT_EQ(LumPdaPageClose(page), 0);
}

} // namespace
