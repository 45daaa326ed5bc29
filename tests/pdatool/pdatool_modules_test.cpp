// pdatool loads the recognition engine and the HTTP server only for the
// commands that use them, from its modules beside it; told by the dynamic
// loader's own account of the files it maps (LD_DEBUG=files).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "lumpda.hpp"
#include "program_run.h"
#include "temp_dir.h"

namespace {

namespace fs = std::filesystem;

// A blank page of 64 by 64 pixels: recognised in no time.
std::string BlankPage(const TempDir& dir)
{
    const std::string path = dir.File("page.pda");
    lumpda::WriteBitmap(path, lumpda::Bitmap(64, 64), lumpda::Dpi(300));
    return path;
}

// Every file name the loader mapped into `pdatool` while it ran `args`.
std::string MappedFiles(const std::vector<std::string>& args, int& exitStatus)
{
    RunResult r = RunProgram(LUM_BIN_DIR "/pdatool", args, {"LD_DEBUG=files"});
    exitStatus = r.exitStatus;
    std::string files;
    for (size_t at = r.err.find("file="); at != std::string::npos; at = r.err.find("file=", at + 1))
        files += r.err.substr(at, r.err.find_first_of(" \n", at) - at) + "\n";
    return files;
}

struct LoadCase {
    const char* name;
    std::vector<std::string> args; // after pdatool; "PAGE" stands for a page, "DIR" for a folder
    int exitStatus;
    std::vector<std::string> loads;
    std::vector<std::string> loadsNot;
};

// Named by its label: printed as bytes, the case would show its padding.
void PrintTo(const LoadCase& c, std::ostream* out) { *out << c.name; }

std::vector<std::string> Spelled(std::vector<std::string> args, const TempDir& dir)
{
    for (std::string& arg : args) {
        if (arg == "PAGE") arg = BlankPage(dir);
        if (arg == "DIR") arg = dir.File("missing-archive");
        if (arg == "OUT") arg = dir.File("out");
    }
    return args;
}

class CommandLoads : public ::testing::TestWithParam<LoadCase> {};

TEST_P(CommandLoads, OnlyThePartsItUses)
{
    const LoadCase& c = GetParam();
    TempDir dir;
    int exitStatus = -1;
    const std::string files = MappedFiles(Spelled(c.args, dir), exitStatus);
    EXPECT_EQ(exitStatus, c.exitStatus);
    EXPECT_NE(files.find("libtiff"), std::string::npos) << "the loader told nothing:\n" << files;
    for (const std::string& library : c.loads) EXPECT_NE(files.find(library), std::string::npos) << library << "\n" << files;
    for (const std::string& library : c.loadsNot) EXPECT_EQ(files.find(library), std::string::npos) << library << "\n" << files;
}

const std::vector<std::string> kRecognition = {"pdatool_recognition.so", "libtesseract", "liblept", "libgomp"};
const std::vector<std::string> kServer = {"pdatool_server.so", "libcpp-httplib"};

std::vector<std::string> Both()
{
    std::vector<std::string> both = kRecognition;
    both.insert(both.end(), kServer.begin(), kServer.end());
    return both;
}

INSTANTIATE_TEST_SUITE_P(
    Pdatool, CommandLoads,
    ::testing::Values(LoadCase{"info", {"info", "PAGE"}, 0, {}, Both()},
                      LoadCase{"to_pdf", {"to-pdf", "PAGE", "-o", "OUT"}, 0, {}, Both()},
                      LoadCase{"ocr", {"ocr", "PAGE", "-o", "OUT"}, 0, kRecognition, kServer},
                      LoadCase{"to_pdf_ocr", {"to-pdf", "--ocr", "PAGE", "-o", "OUT"}, 0, kRecognition, kServer},
                      LoadCase{"serve", {"serve", "DIR", "--port", "0"}, 1, kServer, kRecognition}),
    [](const ::testing::TestParamInfo<LoadCase>& c) { return std::string(c.param.name); });

// A pdatool whose modules are not beside it runs the other commands and
// says, for those that need one, which file is missing and what to install.
TEST(PdatoolModules, AMissingModuleIsAClearError)
{
    TempDir dir;
    fs::create_directory(dir.File("bin"));
    const std::string lonePdatool = dir.File("bin/pdatool");
    fs::copy_file(LUM_BIN_DIR "/pdatool", lonePdatool);
    const std::string page = BlankPage(dir);
    const std::vector<std::string> libraries = {"LD_LIBRARY_PATH=" LUM_LIB_DIR};
    EXPECT_EQ(RunProgram(lonePdatool, {"info", page}, libraries).exitStatus, 0);
    struct Case {
        std::vector<std::string> args;
        const char* module;
    };
    for (const Case& c : {Case{{"ocr", page}, "pdatool_recognition.so"},
                          Case{{"to-pdf", "--ocr", page, "-o", dir.File("page.pdf")}, "pdatool_recognition.so"},
                          Case{{"serve", dir.path(), "--port", "0"}, "pdatool_server.so"}}) {
        RunResult r = RunProgram(lonePdatool, c.args, libraries);
        EXPECT_EQ(r.exitStatus, 1) << c.args[0];
        EXPECT_NE(r.err.find(dir.File("lib/pdatool/") + c.module), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("install pdatool again with its modules"), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "") << c.args[0];
    }
    EXPECT_FALSE(fs::exists(dir.File("page.pdf")));
}

} // namespace
