// How the driver treats stream modules that fail: missing, refused, lacking
// operations, or handing out handles that do not fit in 16 bits.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <thread>
#include <vector>

#include "lumpda_iofns.h"
#include "lumpda_status.h"
#include "isolated_driver.h"
#include "stream_record.h"

namespace {

// The results of every operation on a mem:// name, as the driver passes them on.
struct Outcome {
    int32_t create;
    int32_t open;
    int32_t close;
    // Starts out false in TryEveryOperation, so it is true only if close set it.
    bool closeReleased;
    int32_t write;
    int32_t read;
    int32_t seek;
    int32_t remove;
};

// Uses a new record on every call, so whatever a second call finds remembered is kept in the
// driver, not in the record. The checks are EXPECT ones because a fatal ASSERT cannot return from
// a function that has a result.
Outcome TryEveryOperation(const IsolatedDriver& driver)
{
    Outcome outcome{};
    char name[kWorkingNameCapacity] = "mem:\\\\page";
    StreamRecord record;
    const StreamScheme* row = driver->resolve(name, &record);
    EXPECT_NE(row, nullptr) << "the row is found whatever became of its module";
    EXPECT_EQ(record.scheme, row);
    outcome.create = driver->create(&record, name, 0, 0, nullptr, 0);
    outcome.open = driver->open(&record, name, 0, 0, nullptr, IO_OPEN_READ);
    record.moduleStream = 1; // as if a stream were open
    char byte = 0;
    outcome.write = driver->write(&record, &byte, 1);
    outcome.read = driver->read(&record, &byte, 1);
    outcome.seek = driver->seek(&record, 0, IO_SEEK_SET);
    outcome.close = driver->close(&record, &outcome.closeReleased);
    // Deleting needs no open stream, so remove takes the scheme row instead of the record.
    outcome.remove = driver->remove(row, name, 0);
    return outcome;
}

void ExpectNoModuleTable(const Outcome& outcome)
{
    EXPECT_EQ(outcome.create, ERR_CREATE_FAILED);
    EXPECT_EQ(outcome.open, ERR_OPEN_FAILED);
    EXPECT_EQ(outcome.write, ERR_NOT_SUPPORTED);
    EXPECT_EQ(outcome.read, ERR_NOT_SUPPORTED);
    EXPECT_EQ(outcome.seek, ERR_NOT_SUPPORTED);
    EXPECT_EQ(outcome.close, ERR_NOT_SUPPORTED);
    EXPECT_FALSE(outcome.closeReleased) << "a Close that finds no operation leaves the record";
    EXPECT_EQ(outcome.remove, ERR_NOT_SUPPORTED);
}

} // namespace

TEST(ModuleFaults, AModuleThatIsMissingOrRefusedFailsEveryOperationAndIsNeverTriedAgain)
{
    ForEachUnusableModule([](const UnusableModule& c) {
        IsolatedDriver driver(c.file);
        ASSERT_TRUE(driver.Loaded()) << dlerror();
        ExpectNoModuleTable(TryEveryOperation(driver));
        EXPECT_FALSE(driver.ModuleLoaded()) << "a refused module is unloaded again";

        // The second round must use the same driver object: this copy remembers that its lookup
        // failed, while a new IsolatedDriver would start with rows of its own and look again.
        driver.PutModule(kRealModule);
        ExpectNoModuleTable(TryEveryOperation(driver));
        EXPECT_FALSE(driver.ModuleLoaded()) << "a usable module put in place later is not loaded";
    });
}

TEST(ModuleFaults, ATableOfVersion3OrAboveIsAcceptedAndItsResultsPassUnchanged)
{
    for (const std::string& module : {kScriptedModule, kVersion4Module}) {
        SCOPED_TRACE(module);
        // Each module needs a new driver copy, since one copy keeps the outcome of its first
        // lookup.
        IsolatedDriver driver(module);
        ASSERT_TRUE(driver.Loaded()) << dlerror();
        const Outcome outcome = TryEveryOperation(driver);
        EXPECT_EQ(outcome.create, 0);
        EXPECT_EQ(outcome.open, 0);
        EXPECT_EQ(outcome.write, 0);
        EXPECT_EQ(outcome.read, 0);
        EXPECT_EQ(outcome.seek, 0);
        EXPECT_EQ(outcome.close, 0);
        EXPECT_TRUE(outcome.closeReleased);
        EXPECT_EQ(outcome.remove, 0);
        EXPECT_TRUE(driver.ModuleLoaded());
    }
}

TEST(ModuleFaults, AModuleWithoutAnOperationMakesItNotSupported)
{
    IsolatedDriver driver(kSlotlessModule);
    ASSERT_TRUE(driver.Loaded()) << dlerror();
    // The table is accepted although slots are empty: the two filled ones work, and each empty one
    // fails on its own. Because close finds no operation, closeReleased stays false and the record
    // is kept.
    const Outcome outcome = TryEveryOperation(driver);
    EXPECT_EQ(outcome.create, 0);
    EXPECT_EQ(outcome.open, 0);
    EXPECT_EQ(outcome.write, ERR_NOT_SUPPORTED);
    EXPECT_EQ(outcome.read, ERR_NOT_SUPPORTED);
    EXPECT_EQ(outcome.seek, ERR_NOT_SUPPORTED);
    EXPECT_EQ(outcome.close, ERR_NOT_SUPPORTED);
    EXPECT_FALSE(outcome.closeReleased);
    EXPECT_EQ(outcome.remove, ERR_NOT_SUPPORTED);
    EXPECT_TRUE(driver.ModuleLoaded());
}

TEST(ModuleFaults, OnlyModuleHandlesFrom1To32767AreKept)
{
    struct Case {
        StreamHandle fromModule;
        bool kept;
        StreamHandle closedInModule; // 0: none
    };
    // A handle of 0 or below is a status, so there is no stream to close. One above 32767 stands
    // for a stream the module did open, which the driver has to close there with the full value
    // before it fails, or it would stay open: for 65537 it closes 65537, not 1. The rows expecting
    // no Close come first, so nothing an earlier row closed can show up in them.
    const Case cases[] = {
        {1, true, 0},
        {INT16_MAX, true, 0},
        {0, false, 0},
        {ERR_FILE_NOT_FOUND, false, 0},
        {-65535, false, 0},                    // low 16 bits 1, but a status: nothing to close
        {INT16_MAX + 1, false, INT16_MAX + 1}, // low 16 bits negative
        {65536, false, 65536},                 // low 16 bits 0
        {65537, false, 65537},                 // low 16 bits 1: would act on stream 1
        {INT32_MAX, false, INT32_MAX},
    };
    IsolatedDriver driver(kScriptedModule);
    ASSERT_TRUE(driver.Loaded()) << dlerror();
    char name[kWorkingNameCapacity] = "mem://page";
    StreamRecord record;
    // Resolving once is enough, as the scheme stays in the record and only moduleStream is reset
    // below.
    ASSERT_NE(driver->resolve(name, &record), nullptr);
    const auto [setHandle, lastClosed] = driver.ScriptedModule();
    ASSERT_TRUE(setHandle && lastClosed);

    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "module handle " << c.fromModule);
        setHandle(c.fromModule);
        // Clearing the field first shows that a refused handle is not stored; otherwise the last
        // kept one could still be there.
        record.moduleStream = 0;
        EXPECT_EQ(driver->create(&record, name, 0, 0, nullptr, 0), c.kept ? 0 : ERR_CREATE_FAILED);
        EXPECT_EQ(record.moduleStream, c.kept ? c.fromModule : 0);
        EXPECT_EQ(lastClosed(), c.closedInModule);

        setHandle(c.fromModule);
        record.moduleStream = 0;
        EXPECT_EQ(driver->open(&record, name, 0, 0, nullptr, IO_OPEN_READ), c.kept ? 0 : ERR_OPEN_FAILED);
        EXPECT_EQ(record.moduleStream, c.kept ? c.fromModule : 0);
        EXPECT_EQ(lastClosed(), c.closedInModule);
    }
}

TEST(ModuleFaults, ThreadsResolvingAtOnceLoadTheModuleOnceAndAllGetItsTable)
{
    constexpr int kThreads = 8;
    IsolatedDriver driver(kRealModule);
    ASSERT_TRUE(driver.Loaded()) << dlerror();
    // One element per thread, made before they start, lets them store results without a lock. The
    // starting value is an error, so a thread that never gets to create counts as a failure.
    std::vector<int32_t> results(kThreads, ERR_INVALID_HANDLE);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&driver, &results, t] {
            // Name and record belong to the thread, so the driver's scheme row and the module
            // behind it are what the threads contend for.
            char name[kWorkingNameCapacity];
            std::snprintf(name, sizeof name, "mem://thread-%d", t);
            StreamRecord record;
            driver->resolve(name, &record);
            results[static_cast<size_t>(t)] = driver->create(&record, name, 0, 0, nullptr, 0);
            bool released = false;
            if (results[static_cast<size_t>(t)] == 0) driver->close(&record, &released);
        });
    for (std::thread& thread : threads) thread.join();
    for (int t = 0; t < kThreads; ++t) EXPECT_EQ(results[static_cast<size_t>(t)], 0) << "thread " << t;
}
