// Failing stream modules as a host meets them: through the stream table of an
// instance of a copy of the real liblumpda.so, with the module beside it.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <string>

#include "isolated_driver.h"
#include "lumpda_status.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace fs = std::filesystem;

namespace {

// A stream whose module has no Close can never be closed: its record stays
// until the process ends, which is no leak of the test's making.
StreamHandle CreateUnclosable(const IOFns& io, const char* name)
{
#if defined(__SANITIZE_ADDRESS__)
    const __lsan::ScopedDisabler unclosable;
#endif
    return io.Create(name, 0, 0, nullptr, 0);
}

// Runs a test in a folder of its own that holds the local file "mem:/page",
// the path that the name mem://page would have if it were a local one.
class HostModuleFaults : public ::testing::Test {
protected:
    void SetUp() override
    {
        fs::current_path(folder_.path());
        fs::create_directory("mem:");
        std::ofstream("mem:/page") << "local";
    }
    void TearDown() override { fs::current_path(previous_); }

    // Only the local file the test made is there, unchanged.
    void ExpectLocalFilesUntouched() const
    {
        EXPECT_EQ(std::distance(fs::recursive_directory_iterator(folder_.path()), {}), 2);
        std::ifstream file("mem:/page");
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(file), {}), "local");
    }

    TempDir folder_;
    fs::path previous_ = fs::current_path();
};

} // namespace

TEST_F(HostModuleFaults, WithoutAUsableModuleMemNamesFailAndNeverBecomeLocalFiles)
{
    ForEachUnusableModule([this](const UnusableModule& c) {
        const IsolatedDriver driver(c.file, kRealDriver);
        ASSERT_TRUE(driver.Loaded()) << dlerror();
        const IOFns io = driver.HostStreamTable();
        ASSERT_NE(io.Create, nullptr);
        for (const char* name : {"mem://page", "mem:\\\\page", "mem://new"}) {
            SCOPED_TRACE(name);
            EXPECT_EQ(io.Create(name, 0, 0, nullptr, 0), ERR_CREATE_FAILED);
            EXPECT_EQ(io.Open(name, 0, 0, nullptr, IO_OPEN_READWRITE), ERR_OPEN_FAILED);
            EXPECT_EQ(io.Delete(name, 0), ERR_NOT_SUPPORTED);
        }
        ExpectLocalFilesUntouched();
    });
}

TEST_F(HostModuleFaults, AStreamOfAModuleWithoutOperationsStaysOpenWhenCloseIsMissing)
{
    const IsolatedDriver driver(kSlotlessModule, kRealDriver);
    ASSERT_TRUE(driver.Loaded()) << dlerror();
    const IOFns io = driver.HostStreamTable();
    ASSERT_NE(io.Create, nullptr);
    const StreamHandle handle = CreateUnclosable(io, "mem://page");
    ASSERT_GT(handle, 0);
    char byte = 0;
    EXPECT_EQ(io.Write(handle, &byte, 1), ERR_NOT_SUPPORTED);
    EXPECT_EQ(io.Read(handle, &byte, 1), ERR_NOT_SUPPORTED);
    EXPECT_EQ(io.Seek(handle, 0, IO_SEEK_SET), ERR_NOT_SUPPORTED);
    EXPECT_EQ(io.Close(handle), ERR_NOT_SUPPORTED);
    EXPECT_EQ(io.Close(handle), ERR_NOT_SUPPORTED) << "the handle stays valid, not ERR_INVALID_HANDLE";
    EXPECT_EQ(io.Delete("mem://page", 0), ERR_NOT_SUPPORTED);
    ExpectLocalFilesUntouched();
}

TEST_F(HostModuleFaults, ModuleHandlesOutside1To32767NeverBecomeStreams)
{
    struct Case {
        StreamHandle fromModule;
        bool opened;
    };
    const Case cases[] = {
        {1, true}, {INT16_MAX, true}, {65536, false}, {65537, false}, {-65535, false}, {0, false},
    };
    const IsolatedDriver driver(kScriptedModule, kRealDriver);
    ASSERT_TRUE(driver.Loaded()) << dlerror();
    const IOFns io = driver.HostStreamTable();
    ASSERT_NE(io.Delete, nullptr);
    ASSERT_EQ(io.Delete("mem://page", 0), 0) << "the scripted module is loaded";
    const auto [setHandle, lastClosed] = driver.ScriptedModule();
    ASSERT_TRUE(setHandle && lastClosed);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "module handle " << c.fromModule);
        setHandle(c.fromModule);
        const StreamHandle created = io.Create("mem://page", 0, 0, nullptr, 0);
        setHandle(c.fromModule);
        const StreamHandle opened = io.Open("mem://page", 0, 0, nullptr, IO_OPEN_READ);
        if (c.opened) {
            EXPECT_GT(created, 0);
            EXPECT_GT(opened, 0);
            EXPECT_NE(created, opened);
            EXPECT_EQ(io.Close(opened), 0);
            EXPECT_EQ(lastClosed(), c.fromModule);
            EXPECT_EQ(io.Close(created), 0);
        } else {
            EXPECT_EQ(created, ERR_CREATE_FAILED);
            EXPECT_EQ(opened, ERR_OPEN_FAILED);
        }
    }
    ExpectLocalFilesUntouched();
}
