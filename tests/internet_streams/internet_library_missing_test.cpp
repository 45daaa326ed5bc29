// A process in which the internet library cannot be loaded: this program's
// run path holds the sibling libraries but not liblumnet.so.
#include <gtest/gtest.h>

#include <string>

#include "internet_library.h"
#include "internet_streams.h"
#include "lumpda_status.h"
#include "stream_record.h"

namespace {

TEST(InternetLibraryMissing, EveryUrlFailsOnceLoadingHasFailed)
{
    const std::string names[] = {"http://127.0.0.1:1/doc.pda", "ftp://127.0.0.1:1/doc.pda", "doc.pda"};
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        StreamRecord record{};
        char combined[kWorkingNameCapacity] = {};
        name.copy(combined, sizeof combined - 1);
        InternetPrepareName(&record, combined, "http://127.0.0.1:1/", combined, sizeof combined);
        EXPECT_EQ(record.internet.library, nullptr);
        EXPECT_TRUE(InternetLibraryLoadFailed());
        EXPECT_EQ(combined, name); // not combined
        EXPECT_EQ(InternetStreamOpen(&record, combined), ERR_OPEN_FAILED);
        EXPECT_FALSE(IsInternetStream(&record));
        InternetStreamRelease(&record);
    }
}

} // namespace
