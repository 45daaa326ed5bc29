// pdatool over archives: PDFs whose images are the pages' own CCITT bytes,
// judged by qpdf, pdfimages and pdftoppm; folder trees converted into one
// document per folder, resumed after an interruption, with a progress bar
// on a pseudo-terminal, a summary and a JSON report.
#include <gtest/gtest.h>

#include <png.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csetjmp>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "bilevel_tiff.h"
#include "running_tool.h"
#include "temp_dir.h"
#include "tool_run.h"

namespace {

namespace fs = std::filesystem;

constexpr int kOk = 0;
constexpr int kFileFailed = 1;

bool Mentions(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

size_t Occurrences(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
    return count;
}

void ExpectSucceeded(const RunResult& r, const std::string& what) { EXPECT_EQ(r.exitStatus, kOk) << what << "\n" << r.err; }

// A PDA page made by pdatool from a source TIFF that tiffcp gave the compression and fill order.
void MakePage(const TempDir& dir, const std::string& pda, const SourcePage& page, const std::vector<std::string>& tiffcp)
{
    fs::create_directories(fs::path(pda).parent_path());
    WriteSourceTiff(dir.File("source.tif"), page);
    std::vector<std::string> args = tiffcp;
    args.insert(args.end(), {"-r", std::to_string(page.length)});
    ExpectSucceeded(Tiffcp(args, dir.File("source.tif"), dir.File("coded.tif")), "tiffcp");
    ExpectSucceeded(Pdatool({"from-tiff", "-f", dir.File("coded.tif"), "-o", pda}), "from-tiff");
}

SourcePage Sized(uint32_t width, uint32_t length, int seed = 1, float dpi = 300)
{
    SourcePage p;
    p.width = width;
    p.length = length;
    p.seed = seed;
    p.xResolution = p.yResolution = dpi;
    return p;
}

// The grey pixels of a binary PGM as black (0) or not, failing on any other grey.
std::vector<std::vector<bool>> PgmBlackPixels(const std::string& path)
{
    std::istringstream in(ReadFile(path));
    std::string magic;
    size_t width = 0, length = 0, most = 0;
    in >> magic >> width >> length >> most;
    in.get();
    if (magic != "P5" || most != 255) return {};
    std::vector<std::vector<bool>> black(length, std::vector<bool>(width));
    for (size_t y = 0; y < length; ++y)
        for (size_t x = 0; x < width; ++x) {
            int grey = in.get();
            if (grey != 0 && grey != 255) return {};
            black[y][x] = grey == 0;
        }
    return in ? black : std::vector<std::vector<bool>>{};
}

// Page `page` of the PDF drawn by pdftoppm at the resolution, the page's pixels only.
std::vector<std::vector<bool>> PdfPagePixels(const TempDir& dir, const std::string& pdf, int page, const std::string& dpi,
                                             uint32_t width, uint32_t length)
{
    const std::string n = std::to_string(page);
    RunResult r = RunProgram("pdftoppm", {"-gray", "-singlefile", "-r", dpi, "-f", n, "-l", n, "-x", "0", "-y", "0", "-W",
                                          std::to_string(width), "-H", std::to_string(length), pdf, dir.File("drawn")});
    EXPECT_EQ(r.exitStatus, 0) << r.err;
    return PgmBlackPixels(dir.File("drawn.pgm"));
}

// pdfimages' rows of images: page, type, width, height, encoding.
std::vector<std::string> ImageRows(const std::string& pdf)
{
    RunResult r = RunProgram("pdfimages", {"-list", pdf});
    EXPECT_EQ(r.exitStatus, 0) << r.err;
    std::istringstream lines(r.out);
    std::vector<std::string> rows;
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string page, num, type, width, height, color, comp, bpc, enc;
        if (!(words >> page >> num >> type >> width >> height >> color >> comp >> bpc >> enc)) continue;
        if (page == "page" || page.rfind("--", 0) == 0) continue;
        rows.push_back(page + " " + type + " " + width + "x" + height + " " + enc);
    }
    return rows;
}

struct PdfCase {
    const char* name;
    std::vector<std::string> tiffcp;
    SourcePage page;
    const char* dpi; // as pdftoppm takes it
    const char* encoding; // pdfimages' name for the image's coding
};

void PrintTo(const PdfCase& c, std::ostream* os) { *os << c.name; }

class PdfPages : public ::testing::TestWithParam<PdfCase> {};

// One page in a PDF: qpdf finds nothing wrong, the image is the page's own
// coding, and pdftoppm at the page's resolution draws what pdatool renders.
TEST_P(PdfPages, DrawnAsRendered)
{
    const PdfCase& c = GetParam();
    TempDir dir;
    MakePage(dir, dir.File("page.pda"), c.page, c.tiffcp);
    ExpectSucceeded(Pdatool({"to-pdf", dir.File("page.pda"), "-o", dir.File("page.pdf")}), "to-pdf");
    RunResult checked = RunProgram("qpdf", {"--check", dir.File("page.pdf")});
    EXPECT_EQ(checked.exitStatus, 0) << checked.out << checked.err;
    const std::string size = std::to_string(c.page.width) + "x" + std::to_string(c.page.length);
    EXPECT_EQ(ImageRows(dir.File("page.pdf")), std::vector<std::string>{"1 stencil " + size + " " + c.encoding});

    ExpectSucceeded(Pdatool({"render", dir.File("page.pda")}), "render");
    std::vector<std::vector<bool>> rendered = PngBlackPixels(dir.File("page.png"));
    ASSERT_EQ(rendered.size(), c.page.length);
    EXPECT_TRUE(PdfPagePixels(dir, dir.File("page.pdf"), 1, c.dpi, c.page.width, c.page.length) == rendered);
}

INSTANTIATE_TEST_SUITE_P(
    ToPdf, PdfPages,
    ::testing::Values(PdfCase{"g4_msb", {"-c", "g4", "-f", "msb2lsb"}, Sized(301, 97), "300", "ccitt"},
                      PdfCase{"g4_lsb", {"-c", "g4", "-f", "lsb2msb"}, Sized(1728, 40, 3, 200), "200", "ccitt"},
                      PdfCase{"g3_1d_msb", {"-c", "g3:1d", "-f", "msb2lsb"}, Sized(301, 97, 5, 600), "600", "ccitt"},
                      PdfCase{"g3_1d_lsb", {"-c", "g3:1d", "-f", "lsb2msb"}, Sized(77, 50, 2, 100), "100", "ccitt"},
                      PdfCase{"none_msb", {"-c", "none", "-f", "msb2lsb"}, Sized(301, 97, 4), "300", "image"},
                      PdfCase{"none_lsb", {"-c", "none", "-f", "lsb2msb"}, Sized(99, 31, 6, 75), "75", "image"},
                      PdfCase{"g4_1200_over_17_dpi", {"-c", "g4"}, Sized(120, 60, 7, 1200.0f / 17), "70.588235294",
                              "ccitt"}),
    [](const ::testing::TestParamInfo<PdfCase>& c) { return std::string(c.param.name); });

// Many pages in the given order, --pages picking some; the page size comes
// from the page's exact resolution; title and creation date are set.
TEST(ToPdf, PagesInOrderWithSizeAndInformation)
{
    TempDir dir;
    std::vector<std::string> args = {"to-pdf"};
    for (const char* n : {"1", "2", "3", "4"}) {
        const std::string page = dir.File(std::string("p") + n + ".pda");
        const int number = n[0] - '0';
        MakePage(dir, page, Sized(100 + number, 40, number, 1200.0f / 17), {"-c", "g4"});
        args.push_back(page);
    }
    args.insert(args.end(), {"--pages", "1,3-", "-o", dir.File("Brief ü.pdf")});
    ExpectSucceeded(Pdatool(args), "to-pdf");
    EXPECT_EQ(ImageRows(dir.File("Brief ü.pdf")),
              (std::vector<std::string>{"1 stencil 101x40 ccitt", "2 stencil 103x40 ccitt", "3 stencil 104x40 ccitt"}));
    RunResult info = RunProgram("pdfinfo", {"-enc", "UTF-8", dir.File("Brief ü.pdf")});
    EXPECT_TRUE(Mentions(info.out, "Title:           Brief ü\n")) << info.out;
    EXPECT_TRUE(Mentions(info.out, "CreationDate:")) << info.out;
    EXPECT_TRUE(Mentions(info.out, "Pages:           3\n")) << info.out;
    // 101 pixels at 1200/17 dpi are 101 * 1.02 points.
    EXPECT_TRUE(Mentions(info.out, "Page size:       103.02 x 40.8 pts")) << info.out;

    RunResult shown = Pdatool({"info", dir.File("p1.pda")});
    EXPECT_TRUE(Mentions(shown.out, "  resolution   70.588 x 70.588 dpi\n")) << shown.out;
    EXPECT_TRUE(Mentions(shown.out, " bytes in 1 chunk\n")) << shown.out;
}

// A page longer than the first buffer the pages' bytes are read into, then
// a short one: each image holds its own page's bytes exactly.
TEST(ToPdf, ALongPageThenAShortOneKeepTheirOwnBytes)
{
    TempDir dir;
    MakePage(dir, dir.File("long.pda"), Sized(2400, 1000), {"-c", "none"}); // 300,000 bytes
    const std::vector<uint8_t> longBytes = RawStrips(dir.File("coded.tif")).at(0);
    MakePage(dir, dir.File("short.pda"), Sized(120, 60, 7), {"-c", "g4"});
    const std::vector<uint8_t> shortBytes = RawStrips(dir.File("coded.tif")).at(0);
    ExpectSucceeded(Pdatool({"to-pdf", dir.File("long.pda"), dir.File("short.pda"), "-o", dir.File("two.pdf")}), "to-pdf");
    RunResult checked = RunProgram("qpdf", {"--check", dir.File("two.pdf")});
    EXPECT_EQ(checked.exitStatus, 0) << checked.out << checked.err;
    EXPECT_EQ(ImageRows(dir.File("two.pdf")),
              (std::vector<std::string>{"1 stencil 2400x1000 image", "2 stencil 120x60 ccitt"}));
    RunResult images = RunProgram("pdfimages", {"-ccitt", dir.File("two.pdf"), dir.File("image")});
    ASSERT_EQ(images.exitStatus, 0) << images.err;
    EXPECT_EQ(ReadFile(dir.File("image-001.ccitt")), std::string(shortBytes.begin(), shortBytes.end()));
    const std::string pbm = ReadFile(dir.File("image-000.pbm"));
    const std::string header = "P4\n2400 1000\n";
    ASSERT_EQ(pbm.substr(0, header.size()), header);
    EXPECT_TRUE(pbm.substr(header.size()) == std::string(longBytes.begin(), longBytes.end()));
}

// The file identifier of a PDF: the trailer's /ID.
std::string FileIdentifier(const std::string& pdf)
{
    const std::string bytes = ReadFile(pdf);
    const size_t at = bytes.rfind("/ID [");
    return at == std::string::npos ? "" : bytes.substr(at, bytes.find(']', at) - at);
}

// The same pages make the same bytes: the creation date is SOURCE_DATE_EPOCH's
// and the identifier comes from the pages, whatever the date; other pages
// have another identifier, and a SOURCE_DATE_EPOCH that is no date is refused.
TEST(ToPdf, TheSamePagesMakeTheSameBytes)
{
    TempDir dir;
    MakePage(dir, dir.File("a.pda"), Sized(120, 60, 7), {"-c", "g4"});
    MakePage(dir, dir.File("b.pda"), Sized(99, 31, 6), {"-c", "none", "-f", "lsb2msb"});
    auto toPdf = [&](const std::string& output, const std::vector<std::string>& environment,
                     const std::vector<std::string>& pages = {"a.pda", "b.pda"}) {
        std::vector<std::string> args = {"to-pdf", "--force", "-o", dir.File(output)};
        for (const std::string& page : pages) args.push_back(dir.File(page));
        return RunProgram(LUM_BIN_DIR "/pdatool", args, environment);
    };
    const std::vector<std::string> epoch = {"SOURCE_DATE_EPOCH=1700000000", "TZ=America/New_York"};
    ExpectSucceeded(toPdf("doc.pdf", epoch), "first run");
    const std::string first = ReadFile(dir.File("doc.pdf"));
    sleep(1);
    ExpectSucceeded(toPdf("doc.pdf", epoch), "second run");
    EXPECT_TRUE(ReadFile(dir.File("doc.pdf")) == first);
    EXPECT_TRUE(Mentions(first, "/CreationDate (D:20231114221320+00'00')"));
    RunResult info = RunProgram("pdfinfo", {"-isodates", dir.File("doc.pdf")});
    EXPECT_TRUE(Mentions(info.out, "CreationDate:    2023-11-14T22:13:20Z\n")) << info.out;
    const std::string identifier = FileIdentifier(dir.File("doc.pdf"));
    ASSERT_EQ(identifier.size(), std::string("/ID [<> <>").size() + 64);

    ExpectSucceeded(toPdf("doc.pdf", {"SOURCE_DATE_EPOCH="}), "run without a date");
    EXPECT_FALSE(Mentions(ReadFile(dir.File("doc.pdf")), "D:20231114"));
    EXPECT_EQ(FileIdentifier(dir.File("doc.pdf")), identifier);
    ExpectSucceeded(toPdf("doc.pdf", epoch, {"b.pda", "a.pda"}), "pages in another order");
    EXPECT_NE(FileIdentifier(dir.File("doc.pdf")), identifier);

    RunResult refused = toPdf("never.pdf", {"SOURCE_DATE_EPOCH=yesterday"});
    EXPECT_EQ(refused.exitStatus, kFileFailed);
    EXPECT_TRUE(Mentions(refused.err, "never.pdf: cannot date the PDF (SOURCE_DATE_EPOCH is \"yesterday\"")) << refused.err;
    EXPECT_FALSE(FileExists(dir.File("never.pdf")));
}

// A folder tree of PDA pages beside other files, with names of spaces and
// letters beyond ASCII, nested and empty folders.
class Archive : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Page widths tell the pages apart: page N is 100 + N pixels wide.
        for (int n : {10, 2, 1}) Page("archive/box 1/Brief ü/page" + std::to_string(n) + ".pda", 100 + n);
        Page("archive/box 1/Brief ü/inner/page1.pda", 201);
        Page("archive/box 2/scan.pda", 301);
        Page("archive/top.pda", 401);
        WriteFile(dir_.File("archive/box 1/Brief ü/notes.txt"), "not a page");
        WriteFile(dir_.File("archive/box 1/Brief ü/.hidden.pda"), "not looked at");
        fs::create_directories(dir_.File("archive/empty/deeper"));
    }

    void Page(const std::string& name, uint32_t width)
    {
        MakePage(dir_, dir_.File(name), Sized(width, 20, static_cast<int>(width)), {"-c", "g4"});
    }

    // Files under a folder, as relative paths, sorted.
    std::vector<std::string> FilesUnder(const std::string& folder) const
    {
        std::vector<std::string> files;
        for (const fs::directory_entry& e : fs::recursive_directory_iterator(dir_.File(folder)))
            if (!e.is_directory()) files.push_back(fs::relative(e.path(), dir_.File(folder)).string());
        std::sort(files.begin(), files.end());
        return files;
    }

    TempDir dir_;
};

// Each folder of PDA pages becomes one PDF or multi-page TIFF named after it,
// its pages in natural order; the tree is mirrored under -O.
TEST_F(Archive, OneDocumentPerFolderInNaturalOrder)
{
    RunResult r = Pdatool({"to-pdf", "-r", dir_.File("archive"), "-O", dir_.File("out")});
    ExpectSucceeded(r, "to-pdf");
    EXPECT_EQ(FilesUnder("out"), (std::vector<std::string>{"archive.pdf", "archive/box 1/Brief ü.pdf",
                                                           "archive/box 1/Brief ü/inner.pdf", "archive/box 2.pdf"}));
    EXPECT_EQ(ImageRows(dir_.File("out/archive/box 1/Brief ü.pdf")),
              (std::vector<std::string>{"1 stencil 101x20 ccitt", "2 stencil 102x20 ccitt", "3 stencil 110x20 ccitt"}));
    EXPECT_TRUE(Mentions(r.err, "pdatool: 4 converted, 0 skipped, 0 failed\n")) << r.err;

    ExpectSucceeded(Pdatool({"to-tiff", "-r", dir_.File("archive/box 1")}), "to-tiff");
    EXPECT_EQ(DirectoryCount(dir_.File("box 1/Brief ü.tif")), 0) << "outputs go beside the input folder";
    EXPECT_EQ(DirectoryCount(dir_.File("archive/box 1/Brief ü.tif")), 3);
    EXPECT_EQ(DirectoryCount(dir_.File("archive/box 1/Brief ü/inner.tif")), 1);
}

// render and from-tiff map file to file, the tree mirrored.
TEST_F(Archive, FileToFileCommandsMirrorTheTree)
{
    ExpectSucceeded(Pdatool({"render", "-r", dir_.File("archive"), "-O", dir_.File("png")}), "render");
    EXPECT_EQ(FilesUnder("png"),
              (std::vector<std::string>{"archive/box 1/Brief ü/inner/page1.png", "archive/box 1/Brief ü/page1.png",
                                        "archive/box 1/Brief ü/page10.png", "archive/box 1/Brief ü/page2.png",
                                        "archive/box 2/scan.png", "archive/top.png"}));
    ExpectSucceeded(Pdatool({"to-tiff", "-r", dir_.File("archive/box 2"), "-O", dir_.File("tif")}), "to-tiff");
    WriteFile(dir_.File("tif/box 2/notes.txt"), "beside");
    ExpectSucceeded(Pdatool({"from-tiff", "-r", dir_.File("tif"), "-O", dir_.File("pda")}), "from-tiff");
    EXPECT_EQ(FilesUnder("pda"), std::vector<std::string>{"tif/box 2.pda"});
    EXPECT_EQ(ReadFile(dir_.File("pda/tif/box 2.pda")), ReadFile(dir_.File("archive/box 2/scan.pda")));
}

// A run again skips what is complete, --force makes it again, and -j makes
// the same documents as one job at a time.
TEST_F(Archive, RunsAgainSkippingCompleteOutputs)
{
    const std::vector<std::string> once = {"to-tiff", "-r", dir_.File("archive"), "-O", dir_.File("out")};
    ExpectSucceeded(Pdatool(once), "first run");
    const std::string kept = ReadFile(dir_.File("out/archive/box 2.tif"));
    fs::remove(dir_.File("out/archive/box 1/Brief ü.tif"));
    RunResult again = Pdatool(once);
    ExpectSucceeded(again, "second run");
    EXPECT_TRUE(Mentions(again.err, "pdatool: 1 converted, 3 skipped, 0 failed\n")) << again.err;
    EXPECT_EQ(DirectoryCount(dir_.File("out/archive/box 1/Brief ü.tif")), 3);

    std::vector<std::string> forced = once;
    forced.insert(forced.end(), {"--force", "-j", "4"});
    RunResult all = Pdatool(forced);
    ExpectSucceeded(all, "forced run");
    EXPECT_TRUE(Mentions(all.err, "pdatool: 4 converted, 0 skipped, 0 failed\n")) << all.err;
    EXPECT_EQ(ReadFile(dir_.File("out/archive/box 2.tif")), kept);
}

// Damaged pages and unreadable folders fail their documents only; the
// summary counts them and the report names each.
TEST_F(Archive, FailuresAreCountedAndReported)
{
    WriteFile(dir_.File("archive/box 2/torn.pda"), "not a PDA document");
    fs::create_directories(dir_.File("archive/locked"));
    const bool asRoot = getuid() == 0;
    chmod(dir_.File("archive/locked").c_str(), 0);
    RunResult r = Pdatool({"to-pdf", "-r", dir_.File("archive"), "-O", dir_.File("out"), "--report",
                           dir_.File("report.json")});
    chmod(dir_.File("archive/locked").c_str(), 0755);
    EXPECT_EQ(r.exitStatus, kFileFailed) << r.err;
    EXPECT_TRUE(Mentions(r.err, "pdatool: " + dir_.File("archive/box 2/torn.pda") + ": ")) << r.err;
    const std::string summary = asRoot ? "3 converted, 0 skipped, 1 failed" : "3 converted, 0 skipped, 2 failed";
    EXPECT_TRUE(Mentions(r.err, summary)) << r.err;
    EXPECT_FALSE(fs::exists(dir_.File("out/archive/box 2.pdf")));
    const std::string report = ReadFile(dir_.File("report.json"));
    EXPECT_TRUE(Mentions(report, "\"failed\": " + std::string(asRoot ? "1" : "2"))) << report;
    EXPECT_TRUE(Mentions(report, "{\"output\": \"" + dir_.File("out/archive/box 2.pdf") + "\", \"file\": \"" +
                                     dir_.File("archive/box 2/torn.pda") + "\", \"message\": \"not a PDA document (bad record at byte 1; ERR_BAD_FORMAT)\"}"))
        << report;
    if (!asRoot) {
        EXPECT_TRUE(Mentions(report, "cannot read the folder: Permission denied")) << report;
    }
}

// check and info walk trees too; check sums up, -q keeps only the problems,
// --json gives an object a document.
TEST_F(Archive, CheckSumsUp)
{
    WriteFile(dir_.File("archive/box 2/torn.pda"), "not a PDA document");
    RunResult all = Pdatool({"check", "-r", dir_.File("archive")});
    EXPECT_EQ(all.exitStatus, kFileFailed);
    EXPECT_EQ(Occurrences(all.out, ": ok\n"), 6u) << all.out;
    EXPECT_TRUE(Mentions(all.err, "pdatool: 7 checked, 6 ok, 1 failed\n")) << all.err;

    RunResult quiet = Pdatool({"check", "-q", "-r", dir_.File("archive")});
    EXPECT_EQ(quiet.out, "");
    EXPECT_TRUE(Mentions(quiet.err, "torn.pda: not a PDA document (bad record at byte 1; ERR_BAD_FORMAT)\n"))
        << quiet.err;

    RunResult json = Pdatool({"check", "--json", dir_.File("archive/top.pda"), dir_.File("archive/box 2/torn.pda")});
    EXPECT_EQ(json.out, "[\n  {\"file\": \"" + dir_.File("archive/top.pda") + "\", \"ok\": true},\n  {\"file\": \"" +
                            dir_.File("archive/box 2/torn.pda") +
                            "\", \"ok\": false, \"error\": \"ERR_BAD_FORMAT\", \"message\": \"not a PDA document (bad "
                            "record at byte 1; ERR_BAD_FORMAT)\"}\n]\n");

    RunResult info = Pdatool({"info", "--json", "-r", dir_.File("archive/box 1")});
    EXPECT_EQ(Occurrences(info.out, "\"file\": "), 4u) << info.out;
}

// One progress bar for the whole batch on a terminal: documents, pages, rate
// and time left, drawn at most ten times a second and cleared at the end.
TEST_F(Archive, ProgressBarOnATerminal)
{
    for (int n = 1; n <= 30; ++n) {
        const std::string folder = dir_.File("archive/many/" + std::to_string(n));
        fs::create_directories(folder);
        fs::copy_file(dir_.File("archive/top.pda"), folder + "/p.pda");
    }
    const auto start = std::chrono::steady_clock::now();
    RunResult r = PdatoolOnTerminal({"to-pdf", "-r", dir_.File("archive"), "-O", dir_.File("out")});
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(r.exitStatus, kOk) << r.out;
    const std::string clear = "\r\033[K";
    EXPECT_TRUE(Mentions(r.out, clear + "[" + std::string(30, ' ') + "] 0/34 documents, 0/36 pages")) << r.out;
    const size_t draws = Occurrences(r.out, clear + "[");
    EXPECT_GE(draws, 1u);
    EXPECT_LE(draws, 1 + static_cast<size_t>(seconds * 10) + 1) << seconds << " s\n" << r.out;
    EXPECT_TRUE(Mentions(r.out, clear + "pdatool: 34 converted, 0 skipped, 0 failed\r\n")) << r.out;
    EXPECT_TRUE(r.out.ends_with("\r\n")) << "nothing is left on the last line";
}

// A run stopped by a signal leaves no temporary file; a run again converts
// what is missing and skips what is complete.
TEST_F(Archive, ResumesAfterAnInterruption)
{
    for (int n = 1; n <= 200; ++n) {
        const std::string folder = dir_.File("big/doc " + std::to_string(n));
        fs::create_directories(folder);
        for (int page = 1; page <= 5; ++page)
            fs::copy_file(dir_.File("archive/box 1/Brief ü/page10.pda"), folder + "/" + std::to_string(page) + ".pda");
    }
    ToolLaunch launch;
    launch.args = {"to-pdf", "-r", dir_.File("big"), "-O", dir_.File("out")};
    launch.withoutAnonymousFiles = true; // outputs in progress have hidden names, which the signal must remove
    RunningTool tool(launch);
    const std::string first = dir_.File("out/big/doc 1.pdf");
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!fs::exists(first) && std::chrono::steady_clock::now() < giveUp) std::this_thread::yield();
    tool.Signal(SIGINT);
    RunResult stopped = tool.Finish();
    EXPECT_TRUE(stopped.exitStatus == 128 + SIGINT || stopped.exitStatus == kOk) << stopped.err;
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(dir_.File("out")))
        EXPECT_NE(e.path().filename().string()[0], '.') << e.path();

    RunResult again = Pdatool(launch.args);
    ExpectSucceeded(again, "resumed run");
    size_t converted = 0, skipped = 0;
    std::sscanf(again.err.substr(again.err.rfind("pdatool: ")).c_str(), "pdatool: %zu converted, %zu skipped", &converted,
                &skipped);
    EXPECT_EQ(converted + skipped, 200u) << again.err;
    if (stopped.exitStatus != kOk) {
        EXPECT_GE(skipped, 1u) << again.err;
    }
    for (int n : {1, 100, 200}) {
        RunResult checked = RunProgram("qpdf", {"--check", dir_.File("out/big/doc " + std::to_string(n) + ".pdf")});
        EXPECT_EQ(checked.exitStatus, 0) << n << checked.out;
    }
}

// The pixel size a PNG gives in its pHYs chunk, per metre; 0 without one.
uint32_t PngPixelsPerMetre(const std::string& path)
{
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return 0;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    png_uint_32 x = 0, y = 0;
    int unit = 0;
    if (info && !setjmp(png_jmpbuf(png))) {
        png_init_io(png, file);
        png_read_info(png, info);
        if (!png_get_pHYs(png, info, &x, &y, &unit) || unit != PNG_RESOLUTION_METER || x != y) x = 0;
    }
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(file);
    return x;
}

// render gives the PNG the page's resolution, scaled.
TEST(Render, PngCarriesTheResolution)
{
    TempDir dir;
    MakePage(dir, dir.File("page.pda"), Sized(120, 40, 1, 1200.0f / 17), {"-c", "g4"});
    ExpectSucceeded(Pdatool({"render", dir.File("page.pda")}), "render");
    ExpectSucceeded(Pdatool({"render", "--scale", "0.5", dir.File("page.pda"), "-o", dir.File("half.png")}), "render");
    EXPECT_EQ(PngPixelsPerMetre(dir.File("page.png")), 2779u); // 1200/17 dpi is 2779.08 pixels a metre
    EXPECT_EQ(PngPixelsPerMetre(dir.File("half.png")), 1390u);
}

// A black-and-white palette TIFF is a bilevel image.
TEST(FromTiff, BlackAndWhitePaletteIsBilevel)
{
    TempDir dir;
    SourcePage palette = Sized(301, 97);
    palette.photometric = 3;
    WriteSourceTiff(dir.File("palette.tif"), palette);
    ExpectSucceeded(Pdatool({"from-tiff", dir.File("palette.tif")}), "from-tiff");
    ExpectSucceeded(Pdatool({"render", dir.File("palette.pda")}), "render");
    std::vector<std::vector<bool>> pixels = BlackPixels(dir.File("palette.tif"));
    ASSERT_EQ(pixels.size(), 97u);
    EXPECT_TRUE(PngBlackPixels(dir.File("palette.png")) == pixels);
}

} // namespace
