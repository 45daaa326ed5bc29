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
