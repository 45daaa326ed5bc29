// The project as a packager configures it: with the tests turned off, it
// asks for neither GoogleTest nor Google Benchmark.
#include <gtest/gtest.h>

#include "program_run.h"
#include "temp_dir.h"

namespace {

TEST(Configure, WithoutTestsNeedsNeitherGoogleTestNorGoogleBenchmark)
{
    TempDir build;
    RunResult configured = RunProgram("cmake", {"-S", LUM_SOURCE_DIR, "-B", build.path(), "-DBUILD_TESTING=OFF",
                                                "-DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON",
                                                "-DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON"});
    EXPECT_EQ(configured.exitStatus, 0) << configured.out << configured.err;
    EXPECT_TRUE(FileExists(build.File("library/conversions"))) << "the libraries were not configured";
    EXPECT_FALSE(FileExists(build.File("tests"))) << "the tests were configured";
    EXPECT_FALSE(FileExists(build.File("bench"))) << "the benchmarks were configured";
}

} // namespace
