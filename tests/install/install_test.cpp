// cmake --install into a fresh prefix, then a host found through the CMake
// package and another through pkg-config, each built and run against it.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "program_run.h"
#include "run_paths.h"
#include "temp_dir.h"

namespace {

// The host: fills the entry table as every host does and prints what it stored.
constexpr const char* kHostSource =
    "#include <stdio.h>\n"
    "#include <lumpda.h>\n"
    "int main(void) {\n"
    "    LumPdaEntryTable table;\n"
    "    int32_t value = 0;\n"
    "    if (LumIFSetup(&value, &table) != 0 || table.New != LumPdaNew) return 1;\n"
    "    printf(\"%d\\n\", (int)value);\n"
    "    return 0;\n"
    "}\n";

constexpr const char* kHostProject =
    "cmake_minimum_required(VERSION 3.25)\n"
    "project(host C)\n"
    "find_package(lumpda 1 REQUIRED)\n"
    "add_executable(host host.c)\n"
    "target_link_libraries(host PRIVATE lumpda::lumpda)\n";

class Installed : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        prefix_ = new TempDir;
        RunResult r = RunProgram("cmake", {"--install", LUM_BUILD_DIR, "--prefix", prefix_->path()});
        ASSERT_EQ(r.exitStatus, 0) << r.out << r.err;
    }
    static void TearDownTestSuite()
    {
        delete prefix_;
        prefix_ = nullptr;
    }
    static std::string At(const std::string& relative) { return prefix_->File(relative); }

    static TempDir* prefix_;
};

TempDir* Installed::prefix_ = nullptr;

TEST_F(Installed, PutsEveryPieceInPlace)
{
    for (const char* file : {"bin/pdatool", "lib/liblumpda.so", "lib/libruredori.so", "lib/libvazarod.so",
                             "lib/libroradad.so", "lib/liblumnet.so", "include/lumpda/lumpda.h",
                             "include/lumpda/lumpda_iofns.h", "include/lumpda/lumpda_status.h",
                             "include/lumpda/lumpda_tags.h", "include/lumpda/ruredori.h",
                             "share/man/man1/pdatool.1", "lib/cmake/lumpda/lumpdaConfig.cmake",
                             "lib/cmake/lumpda/lumpdaConfigVersion.cmake", "lib/pkgconfig/lumpda.pc",
                             "lib/pkgconfig/ruredori.pc"})
        EXPECT_TRUE(FileExists(At(file))) << file;
}

TEST_F(Installed, LibrariesCarryVersionedSonames)
{
    struct {
        const char* file;
        const char* soname;
    } const rows[] = {{"lib/liblumpda.so", "[liblumpda.so.1]"},
                      {"lib/libruredori.so", "[libruredori.so.51]"},
                      {"lib/libvazarod.so", "[libvazarod.so.1]"}};
    for (const auto& row : rows) {
        RunResult r = RunProgram("readelf", {"-d", At(row.file)});
        EXPECT_NE(r.out.find(row.soname), std::string::npos) << row.file << "\n" << r.out;
    }
}

TEST_F(Installed, NoObjectSearchesAnEmptyOrRelativeFolder)
{
    ExpectOnlyAnchoredSearchEntries(prefix_->path());
}

TEST_F(Installed, PdatoolRunsFromThePrefix)
{
    RunResult r = RunProgram(At("bin/pdatool"), {"--version"});
    EXPECT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_NE(r.out.find("pdatool 1."), std::string::npos);
}

TEST_F(Installed, HostFindsTheCMakePackage)
{
    TempDir project;
    WriteFile(project.File("CMakeLists.txt"), kHostProject);
    WriteFile(project.File("host.c"), kHostSource);
    const std::string build = project.File("build");
    RunResult configured = RunProgram("cmake", {"-S", project.path(), "-B", build, "-DCMAKE_PREFIX_PATH=" + prefix_->path(),
                                                std::string("-DCMAKE_C_FLAGS=") + LUM_HOST_FLAGS});
    ASSERT_EQ(configured.exitStatus, 0) << configured.out << configured.err;
    RunResult built = RunProgram("cmake", {"--build", build});
    ASSERT_EQ(built.exitStatus, 0) << built.out << built.err;
    RunResult ran = RunProgram(build + "/host", {});
    EXPECT_EQ(ran.exitStatus, 0) << ran.err;
    EXPECT_EQ(ran.out, "44\n");
}

TEST_F(Installed, HostFindsThePkgConfigFile)
{
    TempDir project;
    WriteFile(project.File("host.c"), kHostSource);
    const std::string pcPath = "PKG_CONFIG_PATH=" + At("lib/pkgconfig");
    RunResult flags = RunProgram("env", {pcPath, "pkg-config", "--cflags", "--libs", "lumpda"});
    ASSERT_EQ(flags.exitStatus, 0) << flags.err;
    EXPECT_NE(flags.out.find("-lruredori"), std::string::npos) << flags.out;

    std::vector<std::string> compile = {"-o", project.File("host"), project.File("host.c")};
    for (std::string word; const char c : flags.out + " " + LUM_HOST_FLAGS + " ") {
        if (c != ' ' && c != '\n') word += c;
        else if (!word.empty()) compile.push_back(std::exchange(word, ""));
    }
    RunResult built = RunProgram("cc", compile);
    ASSERT_EQ(built.exitStatus, 0) << built.err;
    RunResult ran = RunProgram("env", {"LD_LIBRARY_PATH=" + At("lib"), project.File("host")});
    EXPECT_EQ(ran.exitStatus, 0) << ran.err;
    EXPECT_EQ(ran.out, "44\n");
}

} // namespace
