// The handle table on its own: positive handles, constant-time lookup, and
// generations that keep a retired handle refused.
#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <cstdint>
#include <set>
#include <thread>
#include <vector>

#include "stream_handles.h"
#include "stream_record.h"

namespace {

TEST(StreamHandles, MapBackToTheirRecordUntilRetired)
{
    StreamRecord record;
    const StreamHandle handle = RegisterStreamRecord(&record);
    ASSERT_GT(handle, 0);
    EXPECT_EQ(FindStreamRecord(handle), &record);
    UnregisterStreamRecord(handle);
    EXPECT_EQ(FindStreamRecord(handle), nullptr);
    UnregisterStreamRecord(handle); // a second retirement changes nothing
    EXPECT_EQ(FindStreamRecord(handle), nullptr);
}

TEST(StreamHandles, AReusedSlotGivesANewHandle)
{
    StreamRecord first, second;
    const StreamHandle old = RegisterStreamRecord(&first);
    UnregisterStreamRecord(old);
    const StreamHandle renewed = RegisterStreamRecord(&second);
    ASSERT_GT(renewed, 0);
    EXPECT_NE(renewed, old);
    EXPECT_EQ(FindStreamRecord(old), nullptr);
    EXPECT_EQ(FindStreamRecord(renewed), &second);
    UnregisterStreamRecord(renewed);
}

// One stream at a time, over and over: the retired handle is never given
// again, however often the slots behind the handles turn over.
TEST(StreamHandles, ARetiredHandleIsNotGivenAgainForLong)
{
    StreamRecord record;
    const StreamHandle retired = RegisterStreamRecord(&record);
    ASSERT_GT(retired, 0);
    UnregisterStreamRecord(retired);
    for (int i = 0; i < 20000; ++i) {
        const StreamHandle handle = RegisterStreamRecord(&record);
        ASSERT_GT(handle, 0);
        ASSERT_NE(handle, retired) << "after " << i << " streams";
        UnregisterStreamRecord(handle);
    }
    EXPECT_EQ(FindStreamRecord(retired), nullptr);
}

TEST(StreamHandles, ValuesThatWereNeverGivenFindNothing)
{
    for (StreamHandle handle : {0, -1, INT_MIN, 1, 1 << 18, INT_MAX}) EXPECT_EQ(FindStreamRecord(handle), nullptr);
}

TEST(StreamHandles, ThreadsRegisterAndRetireTogether)
{
    constexpr int kThreads = 8;
    constexpr int kRounds = 500;
    std::vector<std::vector<StreamHandle>> seen(kThreads);
    std::vector<std::thread> threads;
    std::vector<StreamRecord> records(kThreads);
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kRounds; ++i) {
                const StreamHandle handle = RegisterStreamRecord(&records[t]);
                if (FindStreamRecord(handle) == &records[t]) seen[t].push_back(handle);
                UnregisterStreamRecord(handle);
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    std::set<StreamHandle> all;
    for (const auto& handles : seen) {
        EXPECT_EQ(handles.size(), static_cast<size_t>(kRounds));
        all.insert(handles.begin(), handles.end());
    }
    EXPECT_EQ(all.size(), static_cast<size_t>(kThreads * kRounds)); // no handle given twice
}

// Lookups take no lock: while one thread keeps retiring handles and giving
// their slots again, another that looks up old and new handles gets each
// handle's own record or nothing, never the record of the slot's next holder.
TEST(StreamHandles, LookupsDuringTurnoverGiveTheHandlesOwnRecordOrNothing)
{
    constexpr int kRounds = 20000;
    StreamRecord records[2];
    // The live handle and the index of its record, published together.
    auto pack = [](StreamHandle handle, int which) { return uint64_t{static_cast<uint32_t>(handle)} << 1 | which; };
    std::atomic<uint64_t> published{pack(RegisterStreamRecord(&records[0]), 0)};
    std::atomic<bool> done{false};
    int wrong = 0;
    std::thread reader([&] {
        uint64_t seen[4] = {}; // the latest handles published, retired by now or soon
        for (unsigned n = 0; !done.load(); ++n) {
            seen[n % 4] = published.load();
            for (const uint64_t entry : seen) {
                const StreamRecord* found = FindStreamRecord(static_cast<StreamHandle>(entry >> 1));
                if (found && found != &records[entry & 1]) ++wrong;
            }
        }
    });
    for (int i = 1; i <= kRounds; ++i) {
        const uint64_t old = published.load();
        published.store(pack(RegisterStreamRecord(&records[i & 1]), i & 1));
        UnregisterStreamRecord(static_cast<StreamHandle>(old >> 1));
    }
    done.store(true);
    reader.join();
    UnregisterStreamRecord(static_cast<StreamHandle>(published.load() >> 1));
    EXPECT_EQ(wrong, 0);
}

} // namespace
