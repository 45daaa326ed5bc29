// Each example program of examples/ on real files and a local server.
#include <gtest/gtest.h>

#include "library_fixtures.h"
#include "lumpda.hpp"
#include "program_run.h"
#include "served_files.h"

namespace {

// Runs the built example programs as separate processes and checks their exit status, their output
// and the files they leave, then compares the API guide with the example sources. Inputs and
// results live in the fixture's temp_ and served_ folders, and WriteSomePage makes the page that
// three of the tests read. Data sizes are asked of the library rather than written as constants,
// so the expected text does not depend on how many bytes Group 4 coding yields.
const std::string kBin = LUM_BIN_DIR;

class Examples : public ServedFilesTest {
protected:
    // A page of the pattern at 1200 / 7 dpi, placed at 3, 5.
    std::string WriteSomePage(const std::string& path)
    {
        const lumpda::Bitmap bitmap = PatternBitmap(333, 120);
        lumpda::WritePage(path, lumpda::AttributesFor(bitmap, lumpda::Divisor(7), 3, 5),
                          lumpda::EncodeGroup4(bitmap));
        return path;
    }
};

TEST_F(Examples, PageAttributes)
{
    const std::string page = WriteSomePage(temp_.File("page.pda"));
    RunResult r = RunProgram(kBin + "/example_page_attributes", {page});
    EXPECT_EQ(r.exitStatus, 0) << r.err;
    const std::string expected = "compression  CCITT Group 4\n"
                                 "size         333 x 120 pixels\n"
                                 "resolution   171.429 dpi (1200 / 7)\n"
                                 "position     3, 5 pixels\n"
                                 "fill order   1\n"
                                 "data         " +
                                 std::to_string(lumpda::Document(page).dataSize()) + " bytes\n";
    EXPECT_EQ(r.out, expected);
    RunResult missing = RunProgram(kBin + "/example_page_attributes", {temp_.File("missing.pda")});
    EXPECT_EQ(missing.exitStatus, 1);
    EXPECT_NE(missing.err.find("missing.pda: no such file (ERR_OPEN_FAILED: No such file or directory)"), std::string::npos) << missing.err;
}

TEST_F(Examples, ReadPageInC)
{
    const std::string page = WriteSomePage(temp_.File("page.pda"));
    RunResult r = RunProgram(kBin + "/example_read_page", {page});
    EXPECT_EQ(r.exitStatus, 0) << r.err;
    const std::string data = std::to_string(lumpda::Document(page).dataSize());
    // This program prints 1200 / 7 as a whole 171. If the output had no newline, npos + 1 would
    // wrap to 0 and the comparison would fail on an empty string.
    EXPECT_EQ(r.out.substr(0, r.out.find('\n') + 1), "compression 4, 333 x 120 pixels, 171 dpi, fill order 1\n");
    // The leading newline ties the number to the start of a line, so a longer number that merely
    // ends in the same digits does not match.
    EXPECT_NE(r.out.find("\n" + data + " data bytes in "), std::string::npos) << r.out;
    RunResult missing = RunProgram(kBin + "/example_read_page", {temp_.File("missing.pda")});
    EXPECT_EQ(missing.exitStatus, 1);
    EXPECT_EQ(missing.err, temp_.File("missing.pda") + ": ERR_OPEN_FAILED\n");
    EXPECT_FALSE(FileExists(temp_.File("missing.pda"))) << "reading never creates";
}

TEST_F(Examples, TiffToG4Page)
{
    const lumpda::Bitmap bitmap = PatternBitmap(250, 90, 4);
    WriteBilevelTiff(temp_.File("scan.tif"), bitmap, false, 300);

    // The scan says 300 dpi but the argument asks for 200, so the page must end up with divisor 6
    // and not 4.
    RunResult r = RunProgram(kBin + "/example_tiff_to_g4_page", {temp_.File("scan.tif"), temp_.File("page.pda"), "200"});
    EXPECT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_NE(r.out.find("250 x 90 pixels at 200 dpi"), std::string::npos) << r.out;
    lumpda::Document page(temp_.File("page.pda"));
    EXPECT_EQ(page.attributes().compression, lumpda::Compression::Group4);
    EXPECT_EQ(page.attributes().resolution.divisor(), 6);
    EXPECT_EQ(page.Decode().bits(), bitmap.bits());

    // 1200 / 250 is 4.8, so no page can hold this resolution. A new output name is used because
    // page.pda exists already and would hide whether anything was written.
    RunResult refused =
        RunProgram(kBin + "/example_tiff_to_g4_page", {temp_.File("scan.tif"), temp_.File("other.pda"), "250"});
    EXPECT_EQ(refused.exitStatus, 1);
    EXPECT_NE(refused.err.find("250 dpi"), std::string::npos) << refused.err;
    EXPECT_FALSE(FileExists(temp_.File("other.pda")));
}

TEST_F(Examples, MemoryAndUrl)
{
    const std::string page = WriteSomePage(served_ + "/page.pda");
    std::unique_ptr<TestServer> server = Serve("http");
    // The cache folder is moved into the temporary one, so the program neither finds a copy from
    // an earlier run nor leaves one in the user's cache.
    RunResult r = RunProgram(kBin + "/example_memory_and_url", {page, server->Url("http", "page.pda")},
                             {"XDG_CACHE_HOME=" + temp_.File("cache-home")});
    EXPECT_EQ(r.exitStatus, 0) << r.err;
    const std::string bytes = std::to_string(lumpda::Document(page).dataSize());
    // The two counts differ: the first is the page's data alone, the second the size of the whole
    // file.
    EXPECT_EQ(r.out, bytes + " bytes by URL, the same page\na copy in memory of " +
                         std::to_string(ReadFile(page).size()) + " bytes, 333 x 120 pixels\n");
}

// The API guide shows the examples' programs whole: what it shows is what
// the tests build and run.
TEST(ApiGuide, ShowsTheExamplesAsTheyAre)
{
    const std::string guide = ReadFile(LUM_SOURCE_DIR "/docs/api-guide.md");
    for (const char* example : {"page_attributes.cpp", "tiff_to_g4_page.cpp", "memory_and_url.cpp", "read_page.c"}) {
        std::string source = ReadFile(std::string(LUM_SOURCE_DIR "/examples/") + example);
        // The opening comment names the program and its arguments; the guide says that in its own words.
        while (source.rfind("//", 0) == 0) source.erase(0, source.find('\n') + 1);
        // The match is byte for byte, so any edit to an example, even in its spacing, needs the
        // same edit in the guide.
        EXPECT_NE(guide.find(source), std::string::npos) << example << " is not in docs/api-guide.md as it is";
    }
}

} // namespace
