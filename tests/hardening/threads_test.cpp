// Several instances used at once, one thread per instance, as a host may: the
// instances share nothing but the process-wide caches, which must be filled
// exactly once whichever thread comes first. Run under the thread sanitizer
// (scripts/hardening.sh), a race here fails the test.
#include <gtest/gtest.h>

#include <barrier>
#include <thread>

#include "lumpda.h"
#include "round_trip.h"
#include "stream_backends.h"
#include "temp_dir.h"

namespace {

constexpr int kThreads = 8;

// Runs body(i) on kThreads threads that start together, so that the first
// use of every lazy cache is contended.
template <typename Body>
void RunTogether(Body body)
{
    std::barrier start(kThreads);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i)
        threads.emplace_back([&, i] {
            start.arrive_and_wait();
            body(i);
        });
    for (std::thread& thread : threads) thread.join();
}

TEST(Threads, FormatQueriesOnManyThreadsAgree)
{
    std::vector<std::string> names(kThreads);
    std::vector<int32_t> statuses(kThreads);
    RunTogether([&](int i) {
        char text[256] = {};
        int32_t out = 0;
        statuses[static_cast<size_t>(i)] = LumPdaGetFormatName(0, 0, 0, text, &out);
        names[static_cast<size_t>(i)] = text;
    });
    for (int i = 1; i < kThreads; ++i) {
        EXPECT_EQ(statuses[static_cast<size_t>(i)], statuses[0]);
        EXPECT_EQ(names[static_cast<size_t>(i)], names[0]);
    }
}

TEST(Threads, InstancesOnManyThreadsEachRoundTripTheirPage)
{
    TempDir folder;
    const IOFns table = DefaultTable();
    const PageSpec page = TypicalPage();
    std::vector<HostView> written(kThreads), read(kThreads);
    RunTogether([&](int i) {
        const std::string name = folder.File("thread" + std::to_string(i) + ".pda");
        written[static_cast<size_t>(i)] = WritePage(table, name, page);
        read[static_cast<size_t>(i)] = ReadPage(table, name, page.readSize);
    });
    for (size_t i = 0; i < kThreads; ++i) {
        EXPECT_TRUE(written[i].Succeeded()) << "thread " << i << ": " << written[i].failedStep;
        EXPECT_TRUE(read[i].Succeeded()) << "thread " << i << ": " << read[i].failedStep;
        EXPECT_EQ(read[i].attributes, StoredForm(page.attributes)) << "thread " << i;
        EXPECT_EQ(read[i].data, page.data) << "thread " << i;
    }
}

} // namespace
