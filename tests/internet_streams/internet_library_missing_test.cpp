// A process in which the internet library cannot be loaded: this program's
// run path holds the sibling libraries but not liblumnet.so.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "default_stream_table.h"
#include "internet_library.h"
#include "internet_streams.h"
#include "lumpda_iofns.h"
#include "lumpda_status.h"
#include "stream_record.h"
#include "temp_dir.h"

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

TEST(InternetLibraryMissing, UrlsFailThroughTheTableAndLocalFilesStillOpen)
{
    const IOFns& table = DefaultStreamTable();
    EXPECT_EQ(table.Open("HTTPS://127.0.0.1:1/doc.pda", 0, 0, nullptr, IO_OPEN_READ), ERR_OPEN_FAILED);
    EXPECT_TRUE(InternetLibraryLoadFailed());
    TempDir temp;
    const std::string path = temp.File("local.pda");
    std::ofstream(path) << "local";
    // With a base, the name is not combined and stays the local path it is.
    for (const char* base : {static_cast<const char*>(nullptr), "http://127.0.0.1:1/docs/"}) {
        SCOPED_TRACE(base ? base : "no base");
        const StreamHandle handle = table.Open(path.c_str(), 0, 0, base, IO_OPEN_READ);
        ASSERT_GT(handle, 0);
        char bytes[8] = {};
        EXPECT_EQ(table.Read(handle, bytes, sizeof bytes), 5);
        EXPECT_EQ(table.Close(handle), 0);
    }
}

} // namespace
