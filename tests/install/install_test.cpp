// cmake --install into a fresh prefix, then a host found through the CMake
// package and another through pkg-config, each built and run against it.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "lumpda.hpp"
#include "program_run.h"
#include "run_paths.h"
#include "temp_dir.h"

namespace {

// The host: fills the entry table as every host does and prints what it stored.
constexpr const char* kHostSource =
    "#include <stdio.h>\n"
    "#include <lumpda.h>\n"
    "#if LUMPDA_VERSION < LUMPDA_VERSION_OF(1, 0, 0)\n"
    "#error the driver's header carries no version\n"
    "#endif\n"
    "int main(void) {\n"
    "    LumPdaEntryTable table;\n"
    "    int32_t value = 0;\n"
    "    if (LumIFSetup(&value, &table) != 0 || table.New != LumPdaNew) return 1;\n"
    "    printf(\"%d\\n\", (int)value);\n"
    "    return 0;\n"
    "}\n";

// An application of the C++ library: writes a bitmap as a Group 4 page, in a
// file and in memory, reads both back and decodes them.
constexpr const char* kApplicationSource =
    "#include <lumpda.hpp>\n"
    "#include <cstdio>\n"
    "int main(int argc, char** argv) {\n"
    "    if (argc != 2) return 2;\n"
    "    static_assert(LUMPDA_VERSION >= LUMPDA_VERSION_OF(1, 0, 0));\n"
    "    lumpda::Bitmap bitmap(40, 30);\n"
    "    for (int i = 0; i < 30; ++i) bitmap.setInk(i, i, true);\n"
    "    lumpda::WriteBitmap(argv[1], bitmap, lumpda::Dpi(200));\n"
    "    lumpda::Document document(argv[1]);\n"
    "    auto memory = lumpda::WritePageToMemory(document.attributes(), document.ReadData());\n"
    "    lumpda::Document again = lumpda::Document::FromMemory(memory);\n"
    "    bool same = document.Decode().bits() == bitmap.bits() && again.Decode().bits() == bitmap.bits();\n"
    "    try {\n"
    "        lumpda::WriteBitmap(argv[1], bitmap);\n"
    "    } catch (const lumpda::Error& e) {\n"
    "        std::printf(\"%s %g %d\\n\", e.statusName().c_str(), again.attributes().resolution.dpi(), same);\n"
    "    }\n"
    "    return 0;\n"
    "}\n";

// An application of the conversions: a page made into a PDF, planned and
// converted as a batch does.
constexpr const char* kConversionSource =
    "#include <lumpda_batch.hpp>\n"
    "#include <cstdio>\n"
    "int main(int argc, char** argv) {\n"
    "    if (argc != 2) return 2;\n"
    "    std::string page = std::string(argv[1]) + \"/page.pda\";\n"
    "    lumpda::WriteBitmap(page, lumpda::Bitmap(40, 30));\n"
    "    lumpda::PlanOptions options;\n"
    "    options.target = lumpda::Target::Pdf;\n"
    "    for (const lumpda::ConversionJob& job : lumpda::PlanConversions({page}, options).jobs) {\n"
    "        lumpda::ConversionResult result = lumpda::Convert(job, {});\n"
    "        std::printf(\"%lld %d\\n\", static_cast<long long>(result.pages), lumpda::OutputIsComplete(job.output));\n"
    "    }\n"
    "    return 0;\n"
    "}\n";

constexpr const char* kConversionOutput = "1 1\n";

// An application of the server: an archive of one page served on a free
// port, its image information asked for over a socket, the server stopped.
constexpr const char* kServerSource =
    "#include <lumpda_server.hpp>\n"
    "#include <arpa/inet.h>\n"
    "#include <sys/socket.h>\n"
    "#include <unistd.h>\n"
    "#include <cstdio>\n"
    "#include <thread>\n"
    "int main(int argc, char** argv) {\n"
    "    if (argc != 2) return 2;\n"
    "    lumpda::WriteBitmap(std::string(argv[1]) + \"/page.pda\", lumpda::Bitmap(40, 30));\n"
    "    lumpda::ArchiveServer server({.archive = argv[1], .port = 0});\n"
    "    std::thread running([&] { server.Run(); });\n"
    "    sockaddr_in address{};\n"
    "    address.sin_family = AF_INET;\n"
    "    address.sin_port = htons(static_cast<uint16_t>(server.port()));\n"
    "    inet_pton(AF_INET, \"127.0.0.1\", &address.sin_addr);\n"
    "    const int fd = socket(AF_INET, SOCK_STREAM, 0);\n"
    "    std::string answer;\n"
    "    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {\n"
    "        const std::string request = \"GET /iiif/image/page.pda/info.json HTTP/1.1\\r\\n\"\n"
    "                                    \"Host: x\\r\\nConnection: close\\r\\n\\r\\n\";\n"
    "        send(fd, request.data(), request.size(), 0);\n"
    "        char buffer[4096];\n"
    "        for (ssize_t got; (got = recv(fd, buffer, sizeof buffer, 0)) > 0;) answer.append(buffer, got);\n"
    "    }\n"
    "    close(fd);\n"
    "    server.Stop();\n"
    "    running.join();\n"
    "    std::printf(\"%s %d\\n\", answer.substr(0, 12).c_str(), answer.find(\"\\\"width\\\":40\") != std::string::npos);\n"
    "    return 0;\n"
    "}\n";

constexpr const char* kServerOutput = "HTTP/1.1 200 1\n";

constexpr const char* kServerProject =
    "cmake_minimum_required(VERSION 3.25)\n"
    "project(server CXX)\n"
    "find_package(lumpda 1 REQUIRED)\n"
    "add_executable(server server.cpp)\n"
    "target_link_libraries(server PRIVATE lumpda::server)\n";

constexpr const char* kApplicationProject =
    "cmake_minimum_required(VERSION 3.25)\n"
    "project(application CXX)\n"
    "find_package(lumpda 1 REQUIRED)\n"
    "add_executable(application application.cpp)\n"
    "target_link_libraries(application PRIVATE lumpda::lumpdaxx)\n";

constexpr const char* kApplicationOutput = "ERR_CREATE_FAILED 200 1\n";

constexpr const char* kHostProject =
    "cmake_minimum_required(VERSION 3.25)\n"
    "project(host C)\n"
    "find_package(lumpda 1 REQUIRED)\n"
    "add_executable(host host.c)\n"
    "target_link_libraries(host PRIVATE lumpda::lumpda)\n";

constexpr const char* kConversionProject =
    "cmake_minimum_required(VERSION 3.25)\n"
    "project(conversion CXX)\n"
    "find_package(lumpda 1 REQUIRED)\n"
    "add_executable(conversion conversion.cpp)\n"
    "target_link_libraries(conversion PRIVATE lumpda::conversions)\n";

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
public:
    static std::string At(const std::string& relative) { return prefix_->File(relative); }
    static const std::string& Prefix() { return prefix_->path(); }

protected:
    static TempDir* prefix_;
};

TempDir* Installed::prefix_ = nullptr;

TEST_F(Installed, PutsEveryPieceInPlace)
{
    for (const char* file : {"bin/pdatool", "lib/liblumpda.so", "lib/libruredori.so", "lib/libvazarod.so",
                             "lib/libroradad.so", "lib/liblumnet.so", "lib/liblumpdaxx.so",
                             "lib/liblumpdaxx_conversions.so", "lib/liblumpdaxx_recognition.so",
                             "lib/liblumpdaxx_server.so", "lib/pdatool/pdatool_recognition.so",
                             "lib/pdatool/pdatool_server.so", "include/lumpda/lumpda_server.hpp",
                             "include/lumpda/lumpda_recognition.hpp", "include/lumpda/lumpda.h", "include/lumpda/lumpda.hpp",
                             "include/lumpda/lumpda_batch.hpp", "include/lumpda/lumpda_pdf.hpp",
                             "include/lumpda/lumpda_version.h", "include/lumpda/lumpda_iofns.h", "include/lumpda/lumpda_status.h",
                             "include/lumpda/lumpda_tags.h", "include/lumpda/ruredori.h",
                             "share/man/man1/pdatool.1", "share/lumpda/viewer/index.html",
                             "share/lumpda/viewer/viewer.js", "share/lumpda/viewer/viewer.css",
                             "lib/cmake/lumpda/lumpdaConfig.cmake",
                             "lib/cmake/lumpda/lumpdaConfigVersion.cmake", "lib/pkgconfig/lumpda.pc",
                             "lib/pkgconfig/ruredori.pc", "lib/pkgconfig/lumpdaxx.pc",
                             "lib/pkgconfig/lumpdaxx_conversions.pc", "lib/pkgconfig/lumpdaxx_recognition.pc",
                             "lib/pkgconfig/lumpdaxx_server.pc"})
        EXPECT_TRUE(FileExists(At(file))) << file;
}

TEST_F(Installed, LibrariesCarryVersionedSonames)
{
    struct {
        const char* file;
        const char* soname;
    } const rows[] = {{"lib/liblumpda.so", "[liblumpda.so.1]"},
                      {"lib/libruredori.so", "[libruredori.so.51]"},
                      {"lib/libvazarod.so", "[libvazarod.so.1]"},
                      {"lib/liblumpdaxx.so", "[liblumpdaxx.so.1]"},
                      {"lib/liblumpdaxx_conversions.so", "[liblumpdaxx_conversions.so.1]"},
                      {"lib/liblumpdaxx_recognition.so", "[liblumpdaxx_recognition.so.1]"},
                      {"lib/liblumpdaxx_server.so", "[liblumpdaxx_server.so.1]"}};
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

// serve finds the viewer's files from the prefix's pdatool and offers them
// at / (stopped by timeout's SIGTERM after a second).
TEST_F(Installed, PdatoolServesTheViewerFromThePrefix)
{
    RunResult r = RunProgram("timeout", {"1", At("bin/pdatool"), "serve", At("share"), "--port", "0"});
    EXPECT_EQ(r.err.find("viewer"), std::string::npos) << r.err;
    EXPECT_NE(r.out.find("/ (IIIF at http://127.0.0.1:"), std::string::npos) << r.out;
}

// ocr finds its module from the prefix's pdatool and reads a page through it.
TEST_F(Installed, PdatoolReadsTextFromThePrefix)
{
    TempDir pages;
    lumpda::WriteBitmap(pages.File("blank.pda"), lumpda::Bitmap(64, 64), lumpda::Dpi(300));
    RunResult r = RunProgram(At("bin/pdatool"), {"ocr", pages.File("blank.pda"), "-o", pages.File("blank.hocr")});
    EXPECT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_NE(ReadFile(pages.File("blank.hocr")).find("class=\"ocr_page\""), std::string::npos);
}

// Builds the project in `project` against the prefix through its CMake
// package; the folder of the built program.
std::string BuildWithCMake(const TempDir& project, const std::string& flagsVariable)
{
    const std::string build = project.File("build");
    RunResult configured = RunProgram("cmake", {"-S", project.path(), "-B", build,
                                                "-DCMAKE_PREFIX_PATH=" + Installed::Prefix(),
                                                "-D" + flagsVariable + "=" + LUM_HOST_FLAGS});
    EXPECT_EQ(configured.exitStatus, 0) << configured.out << configured.err;
    RunResult built = RunProgram("cmake", {"--build", build});
    EXPECT_EQ(built.exitStatus, 0) << built.out << built.err;
    return build;
}

// A C++ program of one source file, PROGRAM.cpp, built through the CMake
// package and run with its folder as the one argument.
void BuildAndRunByCMake(const TempDir& project, const char* cmakeLists, const std::string& program,
                        const char* source, const std::string& expectedOutput)
{
    WriteFile(project.File("CMakeLists.txt"), cmakeLists);
    WriteFile(project.File(program + ".cpp"), source);
    RunResult ran = RunProgram(BuildWithCMake(project, "CMAKE_CXX_FLAGS") + "/" + program, {project.path()});
    EXPECT_EQ(ran.exitStatus, 0) << ran.err;
    EXPECT_EQ(ran.out, expectedOutput);
}

TEST_F(Installed, HostFindsTheCMakePackage)
{
    TempDir project;
    WriteFile(project.File("CMakeLists.txt"), kHostProject);
    WriteFile(project.File("host.c"), kHostSource);
    RunResult ran = RunProgram(BuildWithCMake(project, "CMAKE_C_FLAGS") + "/host", {});
    EXPECT_EQ(ran.exitStatus, 0) << ran.err;
    EXPECT_EQ(ran.out, "44\n");
}

// Builds a program of one source file with a compiler, the program's own
// flags and the flags of a pkg-config package of the prefix; the flags as
// pkg-config gives them.
std::string BuildWithPkgConfig(const TempDir& project, const std::string& compiler, const std::string& source,
                               const std::string& package, std::vector<std::string> compile = {})
{
    const std::string pcPath = "PKG_CONFIG_PATH=" + Installed::At("lib/pkgconfig");
    RunResult flags = RunProgram("env", {pcPath, "pkg-config", "--cflags", "--libs", package});
    EXPECT_EQ(flags.exitStatus, 0) << flags.err;
    compile.insert(compile.end(), {"-o", project.File("program"), project.File(source)});
    for (std::string word; const char c : flags.out + " " + LUM_HOST_FLAGS + " ") {
        if (c != ' ' && c != '\n') word += c;
        else if (!word.empty()) compile.push_back(std::exchange(word, ""));
    }
    RunResult built = RunProgram(compiler, compile);
    EXPECT_EQ(built.exitStatus, 0) << built.err;
    return flags.out;
}

// A C++ program of one source file built with the package's flags and the
// prefix's library folder as its run path, then run (its folder the one
// argument) with no LD_LIBRARY_PATH: the flags.
std::string BuildAndRunByRunPath(const TempDir& project, const std::string& source, const std::string& package,
                                 const std::string& expectedOutput)
{
    const std::string flags = BuildWithPkgConfig(project, "c++", source, package,
                                                 {"-std=c++20", "-pthread", "-Wl,-rpath," + Installed::At("lib")});
    RunResult ran = RunProgram("env", {"-u", "LD_LIBRARY_PATH", project.File("program"), project.path()});
    EXPECT_EQ(ran.exitStatus, 0) << ran.err;
    EXPECT_EQ(ran.out, expectedOutput);
    return flags;
}

TEST_F(Installed, HostFindsThePkgConfigFile)
{
    TempDir project;
    WriteFile(project.File("host.c"), kHostSource);
    std::string flags = BuildWithPkgConfig(project, "cc", "host.c", "lumpda");
    EXPECT_NE(flags.find("-lruredori"), std::string::npos) << flags;
    RunResult ran = RunProgram("env", {"LD_LIBRARY_PATH=" + At("lib"), project.File("program")});
    EXPECT_EQ(ran.exitStatus, 0) << ran.err;
    EXPECT_EQ(ran.out, "44\n");
}

TEST_F(Installed, ApplicationFindsTheCMakePackage)
{
    TempDir project;
    WriteFile(project.File("CMakeLists.txt"), kApplicationProject);
    WriteFile(project.File("application.cpp"), kApplicationSource);
    RunResult ran = RunProgram(BuildWithCMake(project, "CMAKE_CXX_FLAGS") + "/application", {project.File("page.pda")});
    EXPECT_EQ(ran.exitStatus, 0) << ran.err;
    EXPECT_EQ(ran.out, kApplicationOutput);
}

// The libraries an object needs (DT_NEEDED), and those they need in turn
// where the prefix holds them: what the loader loads for it.
std::set<std::string> LoadedFor(const std::string& object)
{
    std::set<std::string> loaded;
    std::vector<std::string> pending = {object};
    while (!pending.empty()) {
        RunResult r = RunProgram("readelf", {"-d", pending.back()});
        pending.pop_back();
        EXPECT_EQ(r.exitStatus, 0) << r.err;
        for (size_t at = r.out.find("(NEEDED)"); at != std::string::npos; at = r.out.find("(NEEDED)", at + 1)) {
            const size_t open = r.out.find('[', at);
            const std::string name = r.out.substr(open + 1, r.out.find(']', open) - open - 1);
            if (loaded.insert(name).second && FileExists(Installed::At("lib/" + name)))
                pending.push_back(Installed::At("lib/" + name));
        }
    }
    return loaded;
}

bool LoadsOneOf(const std::set<std::string>& loaded, const std::string& library)
{
    return std::any_of(loaded.begin(), loaded.end(), [&](const std::string& name) { return name.rfind(library, 0) == 0; });
}

// A program that reads pages loads the core library, never the conversions
// nor the PNG and PDF libraries they take; a program of the conversions loads
// them; neither loads the recognition engine nor the server.
TEST_F(Installed, AReaderOfPagesLoadsTheCoreAlone)
{
    TempDir reader;
    WriteFile(reader.File("CMakeLists.txt"), kApplicationProject);
    WriteFile(reader.File("application.cpp"), kApplicationSource);
    const std::set<std::string> readerLoads = LoadedFor(BuildWithCMake(reader, "CMAKE_CXX_FLAGS") + "/application");
    EXPECT_TRUE(readerLoads.contains("liblumpdaxx.so.1"));
    TempDir converter;
    WriteFile(converter.File("CMakeLists.txt"), kConversionProject);
    WriteFile(converter.File("conversion.cpp"), kConversionSource);
    const std::set<std::string> converterLoads =
        LoadedFor(BuildWithCMake(converter, "CMAKE_CXX_FLAGS") + "/conversion");
    for (const char* library : {"liblumpdaxx_conversions", "libpng", "libcrypto", "libqpdf"})
        EXPECT_FALSE(LoadsOneOf(readerLoads, library)) << "a reader of pages loads " << library;
    for (const char* library : {"liblumpdaxx_conversions", "libpng", "libcrypto"})
        EXPECT_TRUE(LoadsOneOf(converterLoads, library)) << "the conversions load " << library;
    for (const char* library : {"liblumpdaxx_recognition", "libtesseract", "liblumpdaxx_server", "libcpp-httplib"}) {
        EXPECT_FALSE(LoadsOneOf(readerLoads, library)) << "a reader of pages loads " << library;
        EXPECT_FALSE(LoadsOneOf(converterLoads, library)) << "the conversions load " << library;
    }
}

TEST_F(Installed, ConversionsFindTheCMakePackage)
{
    TempDir project;
    BuildAndRunByCMake(project, kConversionProject, "conversion", kConversionSource, kConversionOutput);
    EXPECT_EQ(ReadFile(project.File("page.pdf")).rfind("%PDF-", 0), 0u);
}

// Built as the README says, with the prefix's library folder as the run
// path: the program runs with no LD_LIBRARY_PATH.
TEST_F(Installed, ConversionsFindThePkgConfigFileAndTheRunPathTheLibraries)
{
    TempDir project;
    WriteFile(project.File("conversion.cpp"), kConversionSource);
    const std::string flags = BuildAndRunByRunPath(project, "conversion.cpp", "lumpdaxx_conversions", kConversionOutput);
    EXPECT_NE(flags.find("-llumpdaxx_conversions"), std::string::npos) << flags;
}

// An older standard hears that C++20 is needed, in one error of the header
// and none about what it uses.
TEST_F(Installed, ACxx17BuildIsToldThatCxx20IsNeeded)
{
    TempDir project;
    for (const char* header :
         {"lumpda.hpp", "lumpda_batch.hpp", "lumpda_pdf.hpp", "lumpda_recognition.hpp", "lumpda_server.hpp"}) {
        WriteFile(project.File("program.cpp"), std::string("#include <") + header + ">\nint main() {}\n");
        RunResult built = RunProgram("c++", {"-std=c++17", "-fsyntax-only", "-I" + At("include/lumpda"),
                                             project.File("program.cpp")});
        EXPECT_NE(built.exitStatus, 0) << header;
        EXPECT_NE(built.err.find("needs C++20"), std::string::npos) << header << "\n" << built.err;
        size_t errors = 0;
        for (size_t at = built.err.find("error:"); at != std::string::npos; at = built.err.find("error:", at + 1))
            ++errors;
        EXPECT_EQ(errors, 1u) << header << "\n" << built.err;
    }
}

// The server built both ways, through the CMake package and through
// pkg-config with the prefix's library folder as its run path.
TEST_F(Installed, ServerFindsTheCMakePackageAndThePkgConfigFile)
{
    TempDir byCMake;
    BuildAndRunByCMake(byCMake, kServerProject, "server", kServerSource, kServerOutput);

    TempDir byPkgConfig;
    WriteFile(byPkgConfig.File("server.cpp"), kServerSource);
    const std::string flags = BuildAndRunByRunPath(byPkgConfig, "server.cpp", "lumpdaxx_server", kServerOutput);
    EXPECT_NE(flags.find("-llumpdaxx_server"), std::string::npos) << flags;
}

TEST_F(Installed, ApplicationFindsThePkgConfigFile)
{
    TempDir project;
    WriteFile(project.File("application.cpp"), kApplicationSource);
    // The standard is the application's to choose: the package only needs C++20 or later.
    std::string flags = BuildWithPkgConfig(project, "c++", "application.cpp", "lumpdaxx", {"-std=c++20"});
    EXPECT_NE(flags.find("-llumpdaxx"), std::string::npos) << flags;
    EXPECT_EQ(flags.find("-std="), std::string::npos) << flags;
    RunResult ran = RunProgram("env", {"LD_LIBRARY_PATH=" + At("lib"), project.File("program"), project.File("page.pda")});
    EXPECT_EQ(ran.exitStatus, 0) << ran.err;
    EXPECT_EQ(ran.out, kApplicationOutput);
}

} // namespace
