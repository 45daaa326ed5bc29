// The stream-scheme table inside the driver, with the real in-memory module
// beside it: which names go to a module, and how each operation is passed on.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "lumpda_iofns.h"
#include "lumpda_status.h"
#include "isolated_driver.h"
#include "stream_record.h"

namespace {

// A working copy of a name, as the default table's operations make one.
struct NameBuffer {
    // The array is zeroed before the constructor body runs, and at most its size less one is
    // copied, so the text ends in a zero even when a longer name is cut.
    explicit NameBuffer(const char* name) { std::strncpy(text, name, sizeof text - 1); }
    char text[kWorkingNameCapacity] = {};
};

// The driver with the real module beside it, and module streams made through
// the passing-on operations as Create and Open of the default table make them.
class StreamSchemeTable : public ::testing::Test {
protected:
    // A failed ASSERT in Create or Open leaves only that helper, not the test. The status
    // therefore starts as a failure, so that a stream which was never made does not read as 0.
    struct ModuleStream {
        StreamRecord record;
        int32_t status = ERR_INVALID_HANDLE;
    };

    void SetUp() override { ASSERT_TRUE(driver_.Loaded()) << dlerror(); }

    // resolve has to come first: it normalises the buffer in place and notes the scheme's row in
    // the record, and both are then handed to create. The status goes into the stream because
    // ASSERT works only in functions that return void.
    void Create(ModuleStream& stream, const char* name)
    {
        NameBuffer buffer(name);
        ASSERT_NE(driver_->resolve(buffer.text, &stream.record), nullptr) << name;
        stream.status = driver_->create(&stream.record, buffer.text, 0, 0, nullptr, 0);
    }

    void Open(ModuleStream& stream, const char* name, uint32_t mode)
    {
        NameBuffer buffer(name);
        ASSERT_NE(driver_->resolve(buffer.text, &stream.record), nullptr) << name;
        stream.status = driver_->open(&stream.record, buffer.text, 0, 0, nullptr, mode);
    }

    // The flag starts false and must come back true whatever the status is, so a close that the
    // module refuses still has to report the record as released.
    int32_t Close(ModuleStream& stream)
    {
        bool released = false;
        const int32_t status = driver_->close(&stream.record, &released);
        EXPECT_TRUE(released);
        return status;
    }

    // No stream is involved, so resolve gets no record and its row goes straight to remove.
    // resolve has finished before remove starts, so remove sees the normalised name.
    int32_t Delete(const char* name)
    {
        NameBuffer buffer(name);
        return driver_->remove(driver_->resolve(buffer.text, nullptr), buffer.text, 0);
    }

    IsolatedDriver driver_{kRealModule};
};

} // namespace

TEST_F(StreamSchemeTable, OnlyNamesBeginningWithMemInSmallLettersHaveARow)
{
    struct Case {
        const char* name;
        bool hasRow;
    };
    const Case cases[] = {
        {"mem://pages", true},      {"mem://", true},     {"MEM://pages", false}, {"Mem://pages", false},
        {"mem:/pages", false},      {"mem:pages", false}, {"mem:\\\\pages", false}, // only after normalising
        {"file://mem://x", false},  {"pages.pda", false}, {"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(driver_->find(c.name) != nullptr, c.hasRow) << c.name;
}

TEST_F(StreamSchemeTable, ResolutionNormalisesTheNameFirst)
{
    struct Case {
        const char* name;
        const char* normalised;
        bool hasRow;
    };
    const Case cases[] = {
        {"mem:\\\\pages", "mem://pages", true},
        {"mem:\\/pages\\a", "mem://pages\\a", true},
        {"MEM:\\\\pages", "MEM://pages", false},
        {"C:\\dir\\a.pda", "C:/dir\\a.pda", false},
        {"pages.pda", "pages.pda", false},
    };
    for (const Case& c : cases) {
        NameBuffer buffer(c.name);
        StreamRecord record;
        // This is a real row, so in the cases without one the comparison below holds only if
        // resolve stores null over it.
        record.scheme = driver_->find("mem://"); // overwritten in every case
        const StreamScheme* row = driver_->resolve(buffer.text, &record);
        EXPECT_STREQ(buffer.text, c.normalised);
        EXPECT_EQ(row != nullptr, c.hasRow) << c.name;
        EXPECT_EQ(record.scheme, row) << c.name;
    }
}

TEST_F(StreamSchemeTable, AModuleStreamIsWrittenAndReadBackThroughASecondStream)
{
    ModuleStream writer;
    Create(writer, "mem:\\\\scheme-round-trip");
    ASSERT_EQ(writer.status, 0);
    EXPECT_GT(writer.record.moduleStream, 0);
    EXPECT_EQ(driver_->write(&writer.record, "page bytes", 10), 0);
    // write answers 0 for success, not a count; the seek to the end shows that the 10 bytes
    // arrived.
    EXPECT_EQ(driver_->seek(&writer.record, 0, IO_SEEK_END), 10);

    ModuleStream reader;
    Open(reader, "mem://scheme-round-trip", IO_OPEN_READ);
    ASSERT_EQ(reader.status, 0);
    // Both streams are open on one name at once, the first reached through backslashes, yet each
    // has a handle of its own.
    EXPECT_NE(reader.record.moduleStream, writer.record.moduleStream);
    char buffer[16] = {};
    // "page " takes up offsets 0 to 4, so reading from 5 gives the 5 bytes of "bytes" though 16
    // are asked for. The next read, at the end, gives 0 and no error.
    EXPECT_EQ(driver_->seek(&reader.record, 5, IO_SEEK_SET), 5);
    EXPECT_EQ(driver_->read(&reader.record, buffer, sizeof buffer), 5);
    EXPECT_STREQ(buffer, "bytes");
    EXPECT_EQ(driver_->read(&reader.record, buffer, sizeof buffer), 0);

    EXPECT_EQ(Close(reader), 0);
    EXPECT_EQ(Close(writer), 0);
    EXPECT_EQ(Delete("mem://scheme-round-trip"), 0);
    ModuleStream gone;
    Open(gone, "mem://scheme-round-trip", IO_OPEN_READ);
    EXPECT_EQ(gone.status, ERR_OPEN_FAILED) << "the module's own status is not passed on";
}

TEST_F(StreamSchemeTable, ModuleResultsOfWriteReadSeekCloseAndDeletePassUnchanged)
{
    ModuleStream stream;
    Open(stream, "mem://scheme-never-made", IO_OPEN_READ);
    EXPECT_EQ(stream.status, ERR_OPEN_FAILED);

    Create(stream, "mem://scheme-results");
    ASSERT_EQ(stream.status, 0);
    EXPECT_EQ(driver_->seek(&stream.record, -1, IO_SEEK_SET), ERR_SEEK_FAILED);
    EXPECT_EQ(driver_->seek(&stream.record, 0, 7), ERR_INVALID_PARAMETER);
    EXPECT_EQ(Close(stream), 0);
    // The record still leads to the module after the first close, so the second close and the
    // write get the module's own answer.
    EXPECT_EQ(Close(stream), ERR_INVALID_HANDLE) << "the module's status for a closed stream";
    EXPECT_EQ(driver_->write(&stream.record, "x", 1), ERR_INVALID_HANDLE);
    EXPECT_EQ(Delete("mem://scheme-results"), 0);
    EXPECT_EQ(Delete("mem://scheme-results"), ERR_FILE_NOT_FOUND);
}

TEST_F(StreamSchemeTable, DeletingAMemNameLeavesAFileOfThatNameAlone)
{
    TempDir folder;
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(folder.path());
    // "mem://kept" as a local path is the file "kept" in the folder "mem:".
    std::filesystem::create_directory("mem:");
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // anything is deleted.
    std::ofstream("mem:/kept") << "a local file";

    ModuleStream stream;
    Create(stream, "mem://kept");
    ASSERT_EQ(stream.status, 0);
    EXPECT_EQ(Close(stream), 0);
    EXPECT_EQ(Delete("mem://kept"), 0);
    // The backslashes normalise to the name just deleted. The answer is "not found" although the
    // local file exists, so deletion does not fall back to the file system.
    EXPECT_EQ(Delete("mem:\\\\kept"), ERR_FILE_NOT_FOUND);
    EXPECT_TRUE(std::filesystem::exists("mem:/kept"));
    std::filesystem::current_path(previous);
}
