// The pieces of the version check inside one process: reading a version text,
// formatting into fixed buffers, the warning's composition, the block
// allocator, and the once-per-process probe under threads.
#include <gtest/gtest.h>

#include <barrier>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "file_opens.h"
#include "format_text.h"
#include "lmdcom.h"
#include "lummem.h"
#include "lumpda_status.h"
#include "ruredori.h"
#include "version_string.h"
#include "version_warning.h"
#include "warning_sink.h"

TEST(VersionString, MajorAndMinorOrNoVersion)
{
    const struct {
        const char* text;
        bool valid;
        int32_t major, minor;
    } cases[] = {
        {"51.180", true, 51, 180},     {"52.0", true, 52, 0},         {"57", true, 57, 0},
        {"51.", true, 51, 0},          {"51.180.7", true, 51, 180},   {"51.180.7.99999999999", true, 51, 180},
        {"0051.0180", true, 51, 180},  {"2147483647.1", true, INT32_MAX, 1},
        {"51.180beta", false, 0, 0},   {"v51.180", false, 0, 0},      {" 51.180", false, 0, 0},
        {"51,180", false, 0, 0},       {"51.-1", false, 0, 0},        {"2147483648.0", false, 0, 0},
        {"51.99999999999", false, 0, 0},
    };
    for (const auto& c : cases) {
        int32_t major = -5, minor = -5;
        EXPECT_EQ(ParseVersionString(c.text, std::strlen(c.text), &major, &minor), c.valid) << c.text;
        EXPECT_EQ(major, c.valid ? c.major : -5) << c.text;
        EXPECT_EQ(minor, c.valid ? c.minor : -5) << c.text;
    }
}

TEST(VersionString, ReadsOnlyTheGivenLength)
{
    int32_t major = 0, minor = 0;
    EXPECT_TRUE(ParseVersionString("51.180junk", 6, &major, &minor));
    EXPECT_EQ(major, 51);
    EXPECT_EQ(minor, 180);
}

TEST(FormatText, ConversionsTakeOnlyArgumentsOfTheirType)
{
    const struct {
        const char* pattern;
        size_t capacity;
        std::vector<platform::FormatArg> args;
        const char* expected;
    } cases[] = {
        {"is version %d.%d", 40, {51, 179}, "is version 51.179"},
        {"for %s files.", 40, {"Calera (*.PDA)"}, "for Calera (*.PDA) files."},
        {"%d and %d", 40, {7}, "7 and "},              // missing argument
        {"%s", 40, {7}, ""},                            // a number where a text is due
        {"%d", 40, {"text"}, ""},                       // a text where a number is due
        {"100%% %x %", 40, {}, "100% %x %"},            // only %d, %s and %% convert
        {"is version %d.%d", 12, {51, 179}, "is version "}, // cut at the end, terminated
        {"%d", 3, {-2147483647 - 1}, "-2"},
        {"anything", 1, {}, ""},
    };
    for (const auto& c : cases) {
        char out[64];
        std::memset(out, 0x5A, sizeof out);
        // The arguments travel as an initializer list; rebuild one from the case.
        size_t n = 0;
        switch (c.args.size()) {
        case 0: n = platform::FormatText(out, c.capacity, c.pattern, {}); break;
        case 1: n = platform::FormatText(out, c.capacity, c.pattern, {c.args[0]}); break;
        default: n = platform::FormatText(out, c.capacity, c.pattern, {c.args[0], c.args[1]}); break;
        }
        EXPECT_STREQ(out, c.expected) << c.pattern;
        EXPECT_EQ(n, std::strlen(c.expected)) << c.pattern;
        EXPECT_EQ(out[c.capacity], 0x5A) << c.pattern << ": wrote beyond its buffer";
    }
}

TEST(VersionWarning, FourLinesJoinedByLineFeeds)
{
    char message[kWarningMessageSize];
    ComposeTagLibraryWarning(message, "Calera (*.PDA)", {51, 180, true, 51, 100});
    EXPECT_STREQ(message,
                 "Couldn't load file driver for Calera (*.PDA) files.\n"
                 "It requires a RIZIZUR library of version 51.180 or newer.\n"
                 "The loaded version of RIZIZUR is version 51.100.\n"
                 "You may receive this warning for other file drivers also.");
    ComposeTagLibraryWarning(message, "X", {51, 180, false, 0, 0});
    EXPECT_NE(std::strstr(message, "\nThe loaded version of RIZIZUR has no version information.\n"), nullptr);
}

TEST(VersionWarning, LongDisplayNameIsCutAtTheEndOfTheMessage)
{
    const std::string longName(1000, 'N');
    char message[kWarningMessageSize + 16];
    std::memset(message, 0x5A, sizeof message);
    ComposeTagLibraryWarning(message, longName.c_str(), {51, 180, true, 51, 100});
    const std::string prefix = "Couldn't load file driver for ";
    EXPECT_EQ(std::string(message), prefix + std::string(kWarningMessageSize - 1 - prefix.size(), 'N'));
    EXPECT_EQ(message[kWarningMessageSize], 0x5A);
}

TEST(LumMem, ZeroFilledBlocksWhenBitZeroIsSet)
{
    auto* block = static_cast<unsigned char*>(LumMemAlloc(LUMMEM_ZERO_FILL, 4096));
    ASSERT_NE(block, nullptr);
    for (size_t i = 0; i < 4096; ++i) ASSERT_EQ(block[i], 0) << "byte " << i;
    LumMemFree(block);
    void* plain = LumMemAlloc(0, 16);
    EXPECT_NE(plain, nullptr);
    LumMemFree(plain);
    EXPECT_EQ(LumMemAlloc(LUMMEM_ZERO_FILL, 0), nullptr);
}

namespace {
std::mutex gCapturedMutex;
std::vector<std::string> gCaptured;
void Capture(const char* caption, const char* message)
{
    std::lock_guard<std::mutex> lock(gCapturedMutex);
    gCaptured.push_back(std::string(caption) + "|" + message);
}
} // namespace

// This process uses the build's own tag library, 51.180, as a driver's host
// does. Threads that check at the same time share one probe and all see the
// same version.
TEST(VersionCheck, ThreadsCheckingAtOnceSeeOneVersion)
{
    constexpr char kTagLibraryFile[] = "libruredori.so";
    TagList list = nullptr;
    ASSERT_EQ(TagListCreate(&list), 0);
    TagListFree(list);
    const int readsBefore = FileOpens(kTagLibraryFile);
    platform::WarningSink before = platform::SetWarningSink(Capture);
    constexpr int kThreads = 8;
    std::vector<int32_t> accepted(kThreads, -1), refused(kThreads, -1);
    std::barrier start(kThreads); // so that the first checks meet
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i)
        threads.emplace_back([&, i] {
            start.arrive_and_wait();
            accepted[i] = CheckTagLibraryVersion(51, 180, "Calera (*.PDA)");
            refused[i] = CheckTagLibraryVersion(51, 181, "Calera (*.PDA)");
        });
    for (auto& t : threads) t.join();
    platform::SetWarningSink(before);
    const int readByThreads = FileOpens(kTagLibraryFile) - readsBefore;

    // One probe, made here to compare. The threads read the library's file
    // as often as it does, or not at all when an earlier case of this process
    // probed already.
    ProbeTagLibraryVersion();
    const int readByOneProbe = FileOpens(kTagLibraryFile) - readsBefore - readByThreads;
    ASSERT_GT(readByOneProbe, 0);
    EXPECT_TRUE(readByThreads == readByOneProbe || readByThreads == 0) << readByThreads << " reads";

    for (int i = 0; i < kThreads; ++i) {
        EXPECT_EQ(accepted[i], 0);
        EXPECT_EQ(refused[i], ERR_TAG_LIBRARY_VERSION);
    }
    ASSERT_EQ(gCaptured.size(), static_cast<size_t>(kThreads));
    for (const auto& warning : gCaptured)
        EXPECT_EQ(warning, "Can't load file driver|Couldn't load file driver for Calera (*.PDA) files.\n"
                           "It requires a RIZIZUR library of version 51.181 or newer.\n"
                           "The loaded version of RIZIZUR is version 51.180.\n"
                           "You may receive this warning for other file drivers also.");
}
