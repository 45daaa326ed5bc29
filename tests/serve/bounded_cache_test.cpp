// The bounded cache on real threads: what is asked for at once is made once,
// a failure reaches every thread that waited and is not kept, and the bound
// of bytes pushes out the least recently used.
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

#include "bounded_cache.h"

namespace {

using lumpda::server::BoundedCache;

constexpr int kThreads = 16;

// Values cost their length; the key (one letter in these tests) adds its own.
BoundedCache<std::string> Cache(size_t capacity, size_t largest)
{
    return BoundedCache<std::string>(capacity, largest, [](const std::string& value) { return value.size(); });
}

// Every thread asks for the key at once; the value is made only once all of
// them have come to ask, so that a second maker would be seen.
struct Together {
    std::atomic<int> arrived{0};
    std::atomic<int> makes{0};

    std::function<std::shared_ptr<const std::string>()> Maker(bool fails)
    {
        return [this, fails] {
            ++makes;
            while (arrived < kThreads) std::this_thread::yield();
            if (fails) throw std::runtime_error("cannot make it");
            return std::make_shared<const std::string>("value");
        };
    }
};

TEST(BoundedCache, WhatIsAskedForAtOnceIsMadeOnceAndFailuresReachEveryone)
{
    for (const bool fails : {false, true}) {
        auto cache = Cache(1000, 1000);
        Together together;
        std::atomic<int> failures{0};
        std::vector<std::shared_ptr<const std::string>> got(kThreads);
        std::vector<std::thread> threads;
        for (int n = 0; n < kThreads; ++n)
            threads.emplace_back([&, n] {
                ++together.arrived;
                try {
                    got[n] = cache.GetOrMake("k", together.Maker(fails));
                } catch (const std::runtime_error&) {
                    ++failures;
                }
            });
        for (std::thread& thread : threads) thread.join();
        if (fails) {
            // Each thread has the failure, whether it waited for it or came
            // late and made the value anew: it was not kept.
            EXPECT_EQ(failures, kThreads);
            EXPECT_EQ(cache.bytes(), 0u) << "a failure is not kept";
            auto made = cache.GetOrMake("k", [] { return std::make_shared<const std::string>("again"); });
            EXPECT_EQ(*made, "again");
        } else {
            // A thread that came late found the value kept.
            EXPECT_EQ(together.makes, 1);
            for (const auto& value : got) EXPECT_EQ(value, got[0]) << "the same value for every thread";
        }
    }
}

TEST(BoundedCache, TheBoundPushesOutTheLeastRecentlyUsed)
{
    auto cache = Cache(90, 90);
    std::string made;
    auto get = [&](const std::string& key) {
        return *cache.GetOrMake(key, [&] {
            made += key;
            return std::make_shared<const std::string>(std::string(29, key[0]));
        });
    };
    for (const char* key : {"a", "b", "c"}) get(key);
    EXPECT_EQ(cache.bytes(), 90u);
    get("a");          // kept, and now the most recently used
    get("d");          // pushes out b, the least recently used
    get("a");
    get("c");
    get("d");
    EXPECT_EQ(made, "abcd");
    get("b");          // made again
    EXPECT_EQ(made, "abcdb");
    EXPECT_EQ(cache.bytes(), 90u);
}

TEST(BoundedCache, AValueLargerThanTheLargestKeptIsHandedOutNotKept)
{
    auto cache = Cache(1000, 20);
    int makes = 0;
    for (int round = 0; round < 2; ++round) {
        const auto value = cache.GetOrMake("k", [&] {
            ++makes;
            return std::make_shared<const std::string>(std::string(20, 'x'));
        });
        EXPECT_EQ(value->size(), 20u);
    }
    EXPECT_EQ(makes, 2);
    EXPECT_EQ(cache.bytes(), 0u);
}

} // namespace
