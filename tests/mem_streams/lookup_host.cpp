// A host process for the module lookup tests: loads a copy of the real
// liblumpda.so from a fresh folder, with the module file named by its one
// argument beside it ("-" for none), creates a mem:// stream through the
// instance's stream table and prints the result of Create. The folder it runs
// in and its LD_LIBRARY_PATH are the test's.
#include <cstdio>
#include <string>

#include "isolated_driver.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s MODULE-FILE|-\n", argv[0]);
        return 2;
    }
    const std::string moduleFile = std::string(argv[1]) == "-" ? "" : argv[1];
    const IsolatedDriver driver(moduleFile, kRealDriver);
    if (!driver.Loaded()) {
        std::fprintf(stderr, "the driver cannot be loaded\n");
        return 1;
    }
    const IOFns io = driver.HostStreamTable();
    if (!io.Create || !io.Close) {
        std::fprintf(stderr, "the driver gives no stream table\n");
        return 1;
    }
    const StreamHandle handle = io.Create("mem://lookup", 0, 0, nullptr, 0);
    std::printf("%d\n", handle > 0 ? 0 : handle);
    return handle > 0 && io.Close(handle) != 0 ? 1 : 0;
}
