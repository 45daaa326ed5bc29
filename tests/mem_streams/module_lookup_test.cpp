// Where a copy of the real liblumpda.so looks for its stream module: beside
// itself, then in the system's library path, never in the current folder.
// Each case runs in a host process of its own, since the loader reads
// LD_LIBRARY_PATH at start-up and a module once loaded stays loaded.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "program_run.h"
#include "isolated_driver.h"
#include "lumpda_status.h"

namespace fs = std::filesystem;

TEST(ModuleLookup, BesideTheDriverThenTheSystemLibraryPathNeverTheCurrentFolder)
{
    struct Case {
        const char* where;
        bool besideDriver;
        bool onLibraryPath;
        bool inCurrentFolder;
        int32_t create; // 0: the stream was created
    };
    const Case cases[] = {
        {"beside the driver", true, false, false, 0},
        {"on LD_LIBRARY_PATH", false, true, false, 0},
        {"in the current folder", false, false, true, ERR_CREATE_FAILED},
        {"nowhere", false, false, false, ERR_CREATE_FAILED},
    };
    const fs::path previous = fs::current_path();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        TempDir libraryPath, current;
        if (c.onLibraryPath) fs::copy_file(kRealModule, libraryPath.File("libroradad.so"));
        if (c.inCurrentFolder) fs::copy_file(kRealModule, current.File("libroradad.so"));
        fs::current_path(current.path());
        const RunResult host =
            RunProgram(MEM_LOOKUP_HOST, {c.besideDriver ? kRealModule : "-"}, {"LD_LIBRARY_PATH=" + libraryPath.path()});
        fs::current_path(previous);
        EXPECT_EQ(host.exitStatus, 0) << host.err;
        EXPECT_EQ(host.out, std::to_string(c.create) + "\n") << host.err;
    }
}

// A host loads the driver as lib/liblumpda.so and then changes folder: the
// modules still come from the driver's folder, never from a lib/ folder where
// the host now stands.
TEST(ModuleLookup, ADriverLoadedByARelativePathLoadsItsModulesFromItsOwnFolder)
{
    TempDir home, elsewhere;
    fs::create_directory(home.File("lib"));
    fs::create_directory(elsewhere.File("lib"));
    fs::copy_file(kRealDriver, home.File("lib/liblumpda.so"));
    for (const auto& entry : fs::directory_iterator(LUM_LIB_DIR)) {
        const std::string file = entry.path().filename().string();
        if (file.starts_with("libruredori.so") || file.starts_with("libvazarod.so"))
            fs::create_symlink(entry.path(), home.File("lib/" + file));
    }
    for (const char* module : {"libroradad.so", "liblumnet.so"}) {
        fs::copy_file(std::string(LUM_LIB_DIR "/") + module, home.File(std::string("lib/") + module));
        fs::copy_file(std::string(LUM_LIB_DIR "/") + module, elsewhere.File(std::string("lib/") + module));
    }
    const fs::path previous = fs::current_path();
    fs::current_path(home.path());
    const RunResult host = RunProgram(MEM_RELATIVE_DRIVER_HOST, {elsewhere.path()},
                                      {"XDG_CACHE_HOME=" + elsewhere.File("cache")});
    fs::current_path(previous);
    ASSERT_EQ(host.exitStatus, 0) << host.err;
    const std::string folder = fs::canonical(home.File("lib")).string();
    EXPECT_EQ(host.out, "libroradad.so: " + folder + "/libroradad.so\nliblumnet.so: " + folder + "/liblumnet.so\n")
        << host.err;
}
