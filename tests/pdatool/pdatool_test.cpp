// pdatool end to end: real TIFFs made with libtiff and its own tiffcp,
// converted to PDA and back by pdatool, judged by tiffcmp, tiffinfo, libtiff
// and libpng.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "bilevel_tiff.h"
#include "temp_dir.h"
#include "tool_run.h"

namespace {

namespace fs = std::filesystem;

void ExpectSucceeded(const RunResult& r, const std::string& what)
{
    EXPECT_EQ(r.exitStatus, 0) << what << "\n" << r.err;
}

template <class Case>
std::string CaseName(const ::testing::TestParamInfo<Case>& c)
{
    return c.param.name;
}

struct BytesCase {
    const char* name;
    std::vector<std::string> tiffcp; // compression and fill order; one strip is added
    SourcePage page;
    const char* infoLines; // what pdatool info shows of the PDA file
};

SourcePage At(float dpi, uint32_t width = 301, uint32_t length = 97)
{
    SourcePage p;
    p.xResolution = p.yResolution = dpi;
    p.width = width;
    p.length = length;
    return p;
}

SourcePage Placed(float dpi, float xInches, float yInches)
{
    SourcePage p = At(dpi);
    p.xPosition = xInches;
    p.yPosition = yInches;
    return p;
}

void PrintTo(const BytesCase& c, std::ostream* os) { *os << c.name; }

class StoredBytes : public ::testing::TestWithParam<BytesCase> {};

// A TIFF page whose one strip a PDA page can hold goes to PDA and back with
// the same stored bytes and the same tags.
TEST_P(StoredBytes, RoundTripKeepsStripAndTags)
{
    const BytesCase& c = GetParam();
    TempDir dir;
    WriteSourceTiff(dir.File("source.tif"), c.page);
    std::vector<std::string> args = c.tiffcp;
    args.insert(args.end(), {"-r", std::to_string(c.page.length)});
    ExpectSucceeded(Tiffcp(args, dir.File("source.tif"), dir.File("in.tif")), "tiffcp");
    ExpectSucceeded(Pdatool({"from-tiff", dir.File("in.tif"), "-o", dir.File("page.pda")}), "from-tiff");
    ExpectSucceeded(Pdatool({"to-tiff", dir.File("page.pda"), "-o", dir.File("out.tif")}), "to-tiff");

    std::vector<std::vector<uint8_t>> before = RawStrips(dir.File("in.tif"));
    ASSERT_EQ(before.size(), 1u);
    EXPECT_EQ(RawStrips(dir.File("out.tif")), before);
    EXPECT_EQ(TagsOf(dir.File("out.tif")), TagsOf(dir.File("in.tif")));
    RunResult compared = RunProgram("tiffcmp", {dir.File("in.tif"), dir.File("out.tif")});
    EXPECT_EQ(compared.exitStatus, 0) << compared.out << compared.err;

    RunResult info = Pdatool({"info", dir.File("page.pda")});
    ExpectSucceeded(info, "info");
    EXPECT_NE(info.out.find(c.infoLines), std::string::npos) << info.out;
}

INSTANTIATE_TEST_SUITE_P(
    Tiffcp, StoredBytes,
    ::testing::Values(
        BytesCase{"g4_msb_300dpi", {"-c", "g4", "-f", "msb2lsb"}, At(300),
                  "  compression  CCITT Group 4 (4)\n  size         301 x 97 pixels\n  resolution   300 x 300 dpi\n"
                  "  position     0, 0 pixels\n  fill order   1\n"},
        BytesCase{"g4_lsb_200dpi", {"-c", "g4", "-f", "lsb2msb"}, At(200, 1728, 64),
                  "  size         1728 x 64 pixels\n  resolution   200 x 200 dpi\n  position     0, 0 pixels\n"
                  "  fill order   2\n"},
        BytesCase{"g3_1d_msb_600dpi", {"-c", "g3:1d", "-f", "msb2lsb"}, At(600),
                  "  compression  CCITT Group 3 (3)\n"},
        BytesCase{"g3_1d_lsb_100dpi", {"-c", "g3:1d", "-f", "lsb2msb"}, At(100), "  fill order   2\n"},
        BytesCase{"none_msb_1200dpi", {"-c", "none", "-f", "msb2lsb"}, At(1200),
                  "  compression  None (1)\n  size         301 x 97 pixels\n  resolution   1200 x 1200 dpi\n"},
        // One strip of 43200 bytes: libtiff would present it as strips of 8 KiB.
        BytesCase{"none_one_strip_over_8k", {"-c", "none", "-f", "msb2lsb"}, At(300, 1728, 200),
                  "  compression  None (1)\n  size         1728 x 200 pixels\n"},
        BytesCase{"none_lsb_75dpi", {"-c", "none", "-f", "lsb2msb"}, At(75, 77, 40),
                  "  resolution   75 x 75 dpi\n  position     0, 0 pixels\n  fill order   2\n"},
        BytesCase{"g4_1200_over_7_dpi", {"-c", "g4", "-f", "msb2lsb"}, At(1200.0f / 7),
                  "  resolution   171.429 x 171.429 dpi\n"},
        BytesCase{"g4_placed_400dpi", {"-c", "g4", "-f", "msb2lsb"}, Placed(400, 0.5f, 1.25f),
                  "  position     200, 500 pixels\n"}),
    CaseName<BytesCase>);

struct PixelCase {
    const char* name;
    std::vector<std::string> tiffcp;
    uint16_t photometric;
};

void PrintTo(const PixelCase& c, std::ostream* os) { *os << c.name; }

class RecodedPixels : public ::testing::TestWithParam<PixelCase> {};

// A bilevel TIFF whose strip a PDA page cannot hold as it is comes back as
// the same pixels, coded as Group 4.
TEST_P(RecodedPixels, RoundTripKeepsPixels)
{
    const PixelCase& c = GetParam();
    TempDir dir;
    SourcePage page;
    page.photometric = c.photometric;
    WriteSourceTiff(dir.File("source.tif"), page);
    ExpectSucceeded(Tiffcp(c.tiffcp, dir.File("source.tif"), dir.File("in.tif")), "tiffcp");
    ExpectSucceeded(Pdatool({"from-tiff", dir.File("in.tif"), "-o", dir.File("page.pda")}), "from-tiff");
    ExpectSucceeded(Pdatool({"to-tiff", dir.File("page.pda"), "-o", dir.File("out.tif")}), "to-tiff");

    std::vector<std::vector<bool>> original = BlackPixels(dir.File("in.tif"));
    ASSERT_EQ(original.size(), page.length);
    EXPECT_TRUE(BlackPixels(dir.File("out.tif")) == original);
    EXPECT_NE(Pdatool({"info", dir.File("page.pda")}).out.find("CCITT Group 4"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Tiffcp, RecodedPixels,
                         ::testing::Values(PixelCase{"multi_strip_g4", {"-c", "g4", "-r", "10"}, 0},
                                           PixelCase{"g3_2d", {"-c", "g3:2d", "-r", "97"}, 0},
                                           PixelCase{"min_is_black", {"-c", "none", "-r", "97"}, 1},
                                           PixelCase{"tiled", {"-c", "none", "-t", "-w", "64", "-l", "32"}, 0},
                                           PixelCase{"lzw", {"-c", "lzw", "-r", "97"}, 0}),
                         CaseName<PixelCase>);

// 1-D Group 3 with EOL padding (fill bits before each end-of-line code)
// decodes to the same pixels as without: such a strip goes in byte for byte,
// and reads back, renders and goes to TIFF again as the source's pixels.
TEST(StoredBytes, Group3WithEolPaddingGoesInAsItIs)
{
    TempDir dir;
    WriteSourceTiff(dir.File("source.tif"), SourcePage{});
    ExpectSucceeded(Tiffcp({"-c", "g3:1d:fill", "-r", "97"}, dir.File("source.tif"), dir.File("in.tif")), "tiffcp");
    ExpectSucceeded(Pdatool({"from-tiff", dir.File("in.tif"), "-o", dir.File("page.pda")}), "from-tiff");
    EXPECT_NE(Pdatool({"info", dir.File("page.pda")}).out.find("CCITT Group 3 (3)"), std::string::npos);
    ExpectSucceeded(Pdatool({"check", dir.File("page.pda")}), "check");
    ExpectSucceeded(Pdatool({"to-tiff", dir.File("page.pda"), "-o", dir.File("out.tif")}), "to-tiff");
    ExpectSucceeded(Pdatool({"render", dir.File("page.pda"), "-o", dir.File("page.png")}), "render");

    EXPECT_EQ(RawStrips(dir.File("out.tif")), RawStrips(dir.File("in.tif")));
    const std::vector<std::vector<bool>> source = BlackPixels(dir.File("source.tif"));
    ASSERT_EQ(source.size(), 97u);
    EXPECT_TRUE(BlackPixels(dir.File("in.tif")) == source);
    EXPECT_TRUE(BlackPixels(dir.File("out.tif")) == source);
    EXPECT_TRUE(PngBlackPixels(dir.File("page.png")) == source);
}

// A rendered page, decoded by libpng, shows the pixels libtiff decodes from the source.
TEST(Render, PngMatchesSourcePixels)
{
    for (const char* compression : {"g4", "g3:1d", "none"}) {
        SCOPED_TRACE(compression);
        TempDir dir;
        WriteSourceTiff(dir.File("source.tif"), SourcePage{});
        ExpectSucceeded(Tiffcp({"-c", compression, "-f", "lsb2msb", "-r", "97"}, dir.File("source.tif"), dir.File("in.tif")),
                        "tiffcp");
        ExpectSucceeded(Pdatool({"from-tiff", dir.File("in.tif"), "-o", dir.File("page.pda")}), "from-tiff");
        ExpectSucceeded(Pdatool({"render", dir.File("page.pda"), "-o", dir.File("page.png")}), "render");
        std::vector<std::vector<bool>> png = PngBlackPixels(dir.File("page.png"));
        ASSERT_FALSE(png.empty());
        EXPECT_TRUE(png == BlackPixels(dir.File("in.tif")));
    }
}

// Scaled down, the picture is grey (only its size is checked); scaled up,
// each pixel of the page becomes a block of the same colour.
TEST(Render, ScaleSetsPictureSize)
{
    TempDir dir;
    WriteSourceTiff(dir.File("in.tif"), SourcePage{});
    ExpectSucceeded(Pdatool({"from-tiff", dir.File("in.tif"), "-o", dir.File("page.pda")}), "from-tiff");
    ExpectSucceeded(Pdatool({"render", "--scale", "0.5", dir.File("page.pda")}), "render");
    uint32_t width = 0;
    uint32_t length = 0;
    PngBlackPixels(dir.File("page.png"), &width, &length);
    EXPECT_EQ(width, 151u);
    EXPECT_EQ(length, 49u);

    ExpectSucceeded(Pdatool({"render", "--scale", "3", dir.File("page.pda"), "-o", dir.File("big.png")}), "render");
    std::vector<std::vector<bool>> big = PngBlackPixels(dir.File("big.png"), &width, &length);
    std::vector<std::vector<bool>> page = BlackPixels(dir.File("in.tif"));
    ASSERT_EQ(width, 903u);
    ASSERT_EQ(length, 291u);
    ASSERT_EQ(big.size(), length);
    size_t differing = 0;
    for (uint32_t y = 0; y < length; ++y)
        for (uint32_t x = 0; x < width; ++x) differing += big[y][x] != page[y / 3][x / 3];
    EXPECT_EQ(differing, 0u);
}

// Data a decoder runs out of. A page stored byte for byte keeps it as it is;
// check reports it, and render draws what decodes and fails. --verify finds
// it as it goes into a PDA file, a PDF or a TIFF, which keep it as it is and
// fail; without it nothing decodes the bytes and nothing is said. A page that
// is recoded keeps what decodes, with a warning.
// cut.tif: the source page as Group 4 in strips of `rows`, strip `cut` cut short.
void WriteCutTiff(const TempDir& dir, const std::string& rows, uint32_t cut)
{
    WriteSourceTiff(dir.File("source.tif"), SourcePage{});
    ExpectSucceeded(Tiffcp({"-c", "g4", "-r", rows}, dir.File("source.tif"), dir.File("in.tif")), "tiffcp");
    CopyWithCutStrip(dir.File("in.tif"), dir.File("cut.tif"), cut);
}

bool Says(const RunResult& r, const std::string& text) { return r.err.find(text) != std::string::npos; }

TEST(DamagedData, StoredPageFailsCheckAndRenderDrawsWhatDecodes)
{
    TempDir dir;
    WriteCutTiff(dir, "97", 0);
    RunResult stored = Pdatool({"from-tiff", dir.File("cut.tif"), "-o", dir.File("cut.pda")});
    ExpectSucceeded(stored, "from-tiff");
    EXPECT_EQ(stored.err, "");

    RunResult checked = Pdatool({"check", dir.File("cut.pda")});
    EXPECT_EQ(checked.exitStatus, 1);
    EXPECT_TRUE(Says(checked, "cut.pda: the image data is damaged (Fax4Decode: ")) << checked.err;
    RunResult rendered = Pdatool({"render", dir.File("cut.pda")});
    EXPECT_EQ(rendered.exitStatus, 1);
    EXPECT_TRUE(Says(rendered, "pdatool: " + dir.File("cut.pda") + ": the image data is damaged (Fax4Decode: "))
        << rendered.err;
    EXPECT_EQ(PngBlackPixels(dir.File("cut.png")).size(), 97u);
}

TEST(DamagedData, VerifyFindsItAsItGoesInAndKeepsTheBytes)
{
    TempDir dir;
    WriteCutTiff(dir, "97", 0);
    const std::string damage = ": the image data is damaged (Fax4Decode: ";
    RunResult stored = Pdatool({"from-tiff", "--verify", dir.File("cut.tif"), "-o", dir.File("cut.pda")});
    EXPECT_EQ(stored.exitStatus, 1);
    EXPECT_TRUE(Says(stored, "pdatool: " + dir.File("cut.tif") + damage)) << stored.err;

    for (const std::string command : {"to-pdf", "to-tiff"}) {
        const std::string output = dir.File(command == "to-pdf" ? "cut.pdf" : "cut.tif2");
        RunResult quiet = Pdatool({command, dir.File("cut.pda"), "-o", output});
        ExpectSucceeded(quiet, command + " without --verify");
        EXPECT_EQ(quiet.err, "") << "nothing decodes the bytes, nothing is said";
        RunResult verified = Pdatool({command, "--verify", "--force", dir.File("cut.pda"), "-o", output});
        EXPECT_EQ(verified.exitStatus, 1) << command;
        EXPECT_TRUE(Says(verified, "pdatool: " + dir.File("cut.pda") + damage)) << verified.err;
        EXPECT_TRUE(FileExists(output)) << command << ": the output keeps the page as it is";
    }
    EXPECT_EQ(RawStrips(dir.File("cut.tif2")).at(0), RawStrips(dir.File("cut.tif")).at(0))
        << "the page went in and out byte for byte";
    RunResult pdf = RunProgram("qpdf", {"--check", dir.File("cut.pdf")});
    EXPECT_EQ(pdf.exitStatus, 0) << pdf.out;

    // In a batch: the summary counts the document as failed and the report names the page.
    fs::create_directories(dir.File("box"));
    fs::copy_file(dir.File("cut.pda"), dir.File("box/p1.pda"));
    RunResult batch = Pdatool({"to-pdf", "--verify", "-r", dir.File("box"), "-O", dir.File("out"), "--report",
                               dir.File("report.json")});
    EXPECT_EQ(batch.exitStatus, 1);
    EXPECT_TRUE(Says(batch, "pdatool: 0 converted, 0 skipped, 1 failed\n")) << batch.err;
    const std::string report = ReadFile(dir.File("report.json"));
    EXPECT_NE(report.find("\"file\": \"" + dir.File("box/p1.pda") + "\", \"message\": \"the image data is damaged"),
              std::string::npos)
        << report;
    EXPECT_TRUE(FileExists(dir.File("out/box.pdf")));
}

// An output kept with its damaged page is not complete: a batch run again
// makes it again and tells the damage again, where the good page beside it
// is skipped.
TEST(DamagedData, ABatchRunAgainTellsTheDamageAgain)
{
    TempDir dir;
    WriteCutTiff(dir, "97", 0);
    fs::create_directories(dir.File("box"));
    fs::create_directories(dir.File("scans"));
    fs::copy_file(dir.File("cut.tif"), dir.File("scans/cut.tif"));
    ExpectSucceeded(Pdatool({"from-tiff", dir.File("cut.tif"), "-o", dir.File("box/cut.pda")}), "from-tiff");
    ExpectSucceeded(Pdatool({"from-tiff", dir.File("source.tif"), "-o", dir.File("box/good.pda")}), "from-tiff");
    struct {
        std::vector<std::string> command;
        std::string first, again;
    } const rows[] = {
        {{"to-pdf", "--verify", "-r", dir.File("box")}, "0 converted, 0 skipped, 1 failed", "0 converted, 0 skipped, 1 failed"},
        {{"to-tiff", "--verify", "-r", dir.File("box")}, "0 converted, 0 skipped, 1 failed", "0 converted, 0 skipped, 1 failed"},
        {{"render", "-r", dir.File("box")}, "1 converted, 0 skipped, 1 failed", "0 converted, 1 skipped, 1 failed"},
        {{"from-tiff", "--verify", "-r", dir.File("scans")}, "0 converted, 0 skipped, 1 failed",
         "0 converted, 0 skipped, 1 failed"},
    };
    for (const auto& row : rows) {
        const std::string out = dir.File("out-" + row.command[0]);
        std::vector<std::string> command = row.command;
        command.insert(command.end(), {"-O", out});
        for (const std::string& summary : {row.first, row.again}) {
            RunResult run = Pdatool(command);
            EXPECT_EQ(run.exitStatus, 1) << row.command[0] << ": " << run.err;
            EXPECT_TRUE(Says(run, "pdatool: " + summary + "\n")) << row.command[0] << ": " << run.err;
            EXPECT_TRUE(Says(run, ": the image data is damaged (")) << row.command[0] << ": " << run.err;
        }
        EXPECT_FALSE(fs::is_empty(out)) << row.command[0] << ": the output stays";
    }
}

// A page whose length says fewer rows than its data holds decodes whole to
// its last row: check says that the data goes on.
TEST(DamagedData, CheckSaysTheDataGoesOnPastTheLastRow)
{
    TempDir dir;
    WriteSourceTiff(dir.File("source.tif"), SourcePage{});
    ExpectSucceeded(Tiffcp({"-c", "g4"}, dir.File("source.tif"), dir.File("in.tif")), "tiffcp");
    ExpectSucceeded(Pdatool({"from-tiff", dir.File("in.tif"), "-o", dir.File("page.pda")}), "from-tiff");
    ExpectSucceeded(Pdatool({"check", dir.File("page.pda")}), "check of the whole page");
    // The length field of the page header record, in units of 1/1200 inch at 300 dpi: 40 rows.
    std::string file = ReadFile(dir.File("page.pda"));
    file.replace(16, 5, "00160");
    WriteFile(dir.File("short.pda"), file);
    RunResult checked = Pdatool({"check", "--json", dir.File("short.pda")});
    EXPECT_EQ(checked.exitStatus, 1);
    EXPECT_NE(checked.out.find("\"error\": \"ERR_BAD_FORMAT\", \"message\": \"the image data goes on past the last "
                               "row (row 40): the page's length leaves part of it unread\""),
              std::string::npos)
        << checked.out;
}

// A page of which not even the first row decodes is drawn as paper, and
// render says it is damaged.
TEST(DamagedData, RenderDrawsPaperWhereNothingDecodes)
{
    TempDir dir;
    WriteSourceTiff(dir.File("source.tif"), SourcePage{});
    ExpectSucceeded(Tiffcp({"-c", "g4"}, dir.File("source.tif"), dir.File("in.tif")), "tiffcp");
    ExpectSucceeded(Pdatool({"from-tiff", dir.File("in.tif"), "-o", dir.File("page.pda")}), "from-tiff");
    std::string file = ReadFile(dir.File("page.pda"));
    std::fill(file.begin() + 30, file.begin() + 60, '\0'); // the first bytes of data: no code starts with zeros
    WriteFile(dir.File("page.pda"), file);
    RunResult rendered = Pdatool({"render", dir.File("page.pda")});
    EXPECT_EQ(rendered.exitStatus, 1);
    EXPECT_TRUE(Says(rendered, "page.pda: the image data is damaged (")) << rendered.err;
    uint32_t width = 0;
    const std::vector<std::vector<bool>> black = PngBlackPixels(dir.File("page.png"), &width);
    ASSERT_EQ(black.size(), SourcePage{}.length);
    EXPECT_EQ(width, SourcePage{}.width);
    EXPECT_TRUE(std::all_of(black.begin(), black.end(), [](const std::vector<bool>& row) {
        return std::none_of(row.begin(), row.end(), [](bool b) { return b; });
    }));
}

TEST(DamagedData, RecodedPageWarns)
{
    TempDir dir;
    WriteCutTiff(dir, "10", 3);
    RunResult recoded = Pdatool({"from-tiff", dir.File("cut.tif"), "-o", dir.File("cut.pda")});
    ExpectSucceeded(recoded, "from-tiff");
    EXPECT_NE(recoded.err.find("cut.tif: warning: the image data is damaged (Fax4Decode: "), std::string::npos)
        << recoded.err;
    ExpectSucceeded(Pdatool({"check", dir.File("cut.pda")}), "check");
}

} // namespace
