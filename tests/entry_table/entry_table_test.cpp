// The entry table that LumIFSetup hands the host.
#include <gtest/gtest.h>

#include <cstring>

#include "lumpda.h"

// Calls LumIFSetup on a table filled with junk and checks slot by slot that the address of the
// right function arrived. The table is read back as a plain array of pointers, which the size
// assertion makes possible. The expected order is spelled out separately, so two swapped entries
// fail even though both are valid functions.
TEST(EntryTable, FillsAllSlotsInOrderAndStores44)
{
    LumPdaEntryTable table;
    // Junk instead of zeros makes a slot that was never written differ from the expected address.
    std::memset(&table, 0xAB, sizeof table);
    int32_t value = -7;
    ASSERT_EQ(LumIFSetup(&value, &table), 0);
    EXPECT_EQ(value, LUMPDA_SETUP_VALUE);
    static_assert(sizeof(LumPdaEntryTable) == LUMPDA_ENTRY_COUNT * sizeof(void*));

    // An initializer too many does not compile, and one too few leaves a null that fails the
    // comparison.
    const void* expected[LUMPDA_ENTRY_COUNT] = {
        reinterpret_cast<const void*>(&LumPdaNew),          reinterpret_cast<const void*>(&LumPdaNew2),
        reinterpret_cast<const void*>(&LumPdaFree),         reinterpret_cast<const void*>(&LumPdaError),
        reinterpret_cast<const void*>(&LumPdaDocOpen),      reinterpret_cast<const void*>(&LumPdaDocClose),
        reinterpret_cast<const void*>(&LumPdaDocTags),      reinterpret_cast<const void*>(&LumPdaDocPageCount),
        reinterpret_cast<const void*>(&LumPdaDocPageCheck), reinterpret_cast<const void*>(&LumPdaDocPageMove),
        reinterpret_cast<const void*>(&LumPdaDocPageDelete), reinterpret_cast<const void*>(&LumPdaPageOpen),
        reinterpret_cast<const void*>(&LumPdaPageReset),    reinterpret_cast<const void*>(&LumPdaPageClose),
        reinterpret_cast<const void*>(&LumPdaPageTags),     reinterpret_cast<const void*>(&LumPdaPageRead),
        reinterpret_cast<const void*>(&LumPdaPageWrite),    reinterpret_cast<const void*>(&LumPdaPageGetData),
        reinterpret_cast<const void*>(&LumPdaGetName),      reinterpret_cast<const void*>(&LumPdaSetIOFns),
        reinterpret_cast<const void*>(&LumPdaGetIOFns),     reinterpret_cast<const void*>(&LumPdaGetFormatCount),
        reinterpret_cast<const void*>(&LumPdaGetFormatName),
    };
    void* slots[LUMPDA_ENTRY_COUNT];
    std::memcpy(slots, &table, sizeof slots);
    for (int i = 0; i < LUMPDA_ENTRY_COUNT; ++i) EXPECT_EQ(slots[i], expected[i]) << "slot " << i;
}
