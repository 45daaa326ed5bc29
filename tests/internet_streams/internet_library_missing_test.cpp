// A process in which the internet library cannot be loaded: this program's
// run path holds the sibling libraries but not liblumnet.so.
#include <gtest/gtest.h>

#include <barrier>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "default_stream_table.h"
#include "internet_library.h"
#include "internet_streams.h"
#include "lumpda_iofns.h"
#include "lumpda_status.h"
#include "module_loader.h"
#include "module_references.h"
#include "stream_record.h"
#include "temp_dir.h"

namespace {

constexpr char kInternetLibraryFile[] = "liblumnet.so";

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

// Threads that open their first URLs at the same moment search for the missing
// library once between them; every one of them fails as a single one does.
TEST(InternetLibraryMissing, ThreadsOpeningUrlsAtOnceSearchForItOnce)
{
    constexpr int kThreads = 8;
    const bool knownMissing = InternetLibraryLoadFailed(); // when an earlier case in this process found out
    const int before = ModuleSearches(kInternetLibraryFile);
    std::barrier start(kThreads);
    std::vector<StreamHandle> opened(kThreads, 0);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i)
        threads.emplace_back([&, i] {
            const std::string name = "http://127.0.0.1:1/thread" + std::to_string(i) + ".pda";
            start.arrive_and_wait();
            opened[static_cast<size_t>(i)] = DefaultStreamTable().Open(name.c_str(), 0, 0, nullptr, IO_OPEN_READ);
        });
    for (std::thread& thread : threads) thread.join();
    const int searchedByThreads = ModuleSearches(kInternetLibraryFile) - before;

    // One search, made here to compare: it looks in as many places as any.
    const int mark = ModuleSearches(kInternetLibraryFile);
    ASSERT_EQ(platform::LoadModule("lumnet"), nullptr);
    const int oneSearch = ModuleSearches(kInternetLibraryFile) - mark;
    ASSERT_GT(oneSearch, 0);

    EXPECT_EQ(searchedByThreads, knownMissing ? 0 : oneSearch);
    EXPECT_TRUE(InternetLibraryLoadFailed());
    for (int i = 0; i < kThreads; ++i) EXPECT_EQ(opened[static_cast<size_t>(i)], ERR_OPEN_FAILED) << "thread " << i;
}

} // namespace
