// The tag library version check as a host meets it: builds of libruredori.so
// with different version resources, each loaded by a fresh host process.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "host_runs.h"
#include "temp_dir.h"

namespace {

std::string Repeat(const std::string& text, int times)
{
    std::string out;
    for (int i = 0; i < times; ++i) out += text;
    return out;
}

// What the host prints for its actions "count", "name", "count".
const std::string kAccepted =
    std::string(kCountAccepted) + "name: status 0, \"Calera (*.PDA)\", 131072\n" + kCountAccepted;
const std::string kRejected = std::string(kCountRefused) + "name: status -4594, \"\", 0\n" + kCountRefused;

} // namespace

TEST(VersionCheck, EachVersionResourceInAFreshProcess)
{
    const struct {
        const char* variant;
        const char* phrase; // null: accepted without a warning
    } cases[] = {
        {"v51_180", nullptr},
        {"v52_0", nullptr},
        {"v51_180_7", nullptr},      // the minor number stops at the second '.'
        {"v57", nullptr},            // digits alone: 57.0
        {"none", nullptr},           // no version resource: nothing to complain about
        {"v51_179", "is version 51.179"},
        {"v50_999", "is version 50.999"},
        {"v51", "is version 51.0"},
        {"v51_179_9", "is version 51.179"},
        {"empty", "has no version information"},
        {"v51_180beta", "has no version information"}, // not digits and dots: no version
    };
    for (const auto& c : cases) {
        RunResult run = RunFormatHost(VariantDir(c.variant), {"count", "name", "count"});
        ASSERT_EQ(run.exitStatus, 0) << c.variant << ": " << run.err;
        EXPECT_EQ(LoadedLibrary(run.out), "tag library: " + VariantDir(c.variant) + "/libruredori.so.51") << c.variant;
        EXPECT_EQ(run.out, c.phrase ? kRejected : kAccepted) << c.variant;
        // Every query that is refused warns again; none that is accepted warns.
        EXPECT_EQ(run.err, c.phrase ? Repeat(Warning(c.phrase), 3) : "") << c.variant;
    }
}

TEST(VersionCheck, OldLibraryListsNoFormatAndWarnsOnce)
{
    RunResult run = RunFormatHost(VariantDir("v51_179"), {"list"});
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    LoadedLibrary(run.out);
    EXPECT_EQ(run.out, std::string("display name: Calera (*.PDA)\n") + kCountRefused);
    EXPECT_EQ(run.err, Warning("is version 51.179"));
}

TEST(VersionCheck, VersionIsReadOncePerProcess)
{
    // The host loads a 51.179 build; between its two queries the file on disk
    // is replaced by a 52.0 build. The second query still judges 51.179: the
    // version was read once, from the copy that was loaded.
    TempDir dir;
    const std::string loaded = dir.File("libruredori.so.51");
    const std::string newer = dir.File("newer");
    std::filesystem::copy_file(VariantDir("v51_179") + "/libruredori.so.51", loaded);
    std::filesystem::copy_file(VariantDir("v52_0") + "/libruredori.so.51", newer);

    RunResult run = RunFormatHost(dir.path(), {"count", "replace", newer, loaded, "count"});
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_EQ(LoadedLibrary(run.out), "tag library: " + loaded);
    EXPECT_EQ(run.out, Repeat(kCountRefused, 2));
    EXPECT_EQ(run.err, Repeat(Warning("is version 51.179"), 2));

    // A fresh process reads the file that is there now.
    RunResult fresh = RunFormatHost(dir.path(), {"count"});
    LoadedLibrary(fresh.out);
    EXPECT_EQ(fresh.out, kCountAccepted);
    EXPECT_EQ(fresh.err, "");
}

TEST(VersionCheck, TagLibraryLoadedUnderAnotherFileName)
{
    // The same 51.179 build is loaded by a host under two file names. Found by
    // its name among the loaded libraries it is refused; under any other name
    // the driver finds no tag library to read and accepts without a warning.
    TempDir dir;
    const struct {
        const char* fileName;
        bool refused;
    } cases[] = {
        {"libruredori.so.51", true},
        {"tags-51.179.so", false},
    };
    for (const auto& c : cases) {
        const std::string library = dir.File(c.fileName);
        std::filesystem::copy_file(VariantDir("v51_179") + "/libruredori.so.51", library);
        RunResult run = RunProgram(std::string(LUM_BIN_DIR) + "/lum_preloaded_tags_host",
                                   {library, std::string(LUM_LIB_DIR) + "/liblumpda.so.1"});
        ASSERT_EQ(run.exitStatus, 0) << c.fileName << ": " << run.err;
        EXPECT_EQ(LoadedLibrary(run.out), "tag library: " + library) << c.fileName;
        EXPECT_EQ(run.out, c.refused ? kCountRefused : kCountAccepted)
            << c.fileName;
        EXPECT_EQ(run.err, c.refused ? Warning("is version 51.179") : "") << c.fileName;
    }
}

TEST(VersionCheck, TagLibraryLoadedByARelativeNameIsReadWhereItWasLoadedFrom)
{
    // The host loads a 51.179 build as old/libruredori.so.51 and then changes
    // to a folder where old/libruredori.so.51 is a 52.0 build. The loaded
    // library is judged, and refused, not the file that name leads to now.
    TempDir home, elsewhere;
    for (const TempDir* dir : {&home, &elsewhere}) std::filesystem::create_directory(dir->File("old"));
    std::filesystem::copy_file(VariantDir("v51_179") + "/libruredori.so.51", home.File("old/libruredori.so.51"));
    std::filesystem::copy_file(VariantDir("v52_0") + "/libruredori.so.51", elsewhere.File("old/libruredori.so.51"));
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(home.path());
    RunResult run = RunProgram(std::string(LUM_BIN_DIR) + "/lum_preloaded_tags_host",
                               {"old/libruredori.so.51", std::string(LUM_LIB_DIR) + "/liblumpda.so.1", elsewhere.path()});
    std::filesystem::current_path(previous);
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    LoadedLibrary(run.out);
    EXPECT_EQ(run.out, kCountRefused);
    EXPECT_EQ(run.err, Warning("is version 51.179"));
}
