// pdatool to-pdf --ocr on pages drawn with known words, coded in Group 4,
// Group 3 and uncompressed, in both fill orders: poppler's tools find the
// words in order where they were drawn, over images that are the pages' own
// bytes and look as without the text; a run again knows an output made
// without text from one made with it.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <regex>
#include <sstream>

#include "drawn_page.h"
#include "library_fixtures.h"
#include "program_run.h"
#include "temp_dir.h"

namespace {

RunResult Pdatool(const std::vector<std::string>& args) { return RunProgram(LUM_BIN_DIR "/pdatool", args); }

bool Mentions(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Points of a 300 dpi page in pixels.
constexpr double kPixelsPerPoint = 300.0 / 72;

std::vector<std::string> WordsOf(const std::string& text)
{
    std::istringstream in(text);
    std::vector<std::string> words;
    for (std::string word; in >> word;) words.push_back(word);
    return words;
}

struct FoundWord {
    std::string text;
    lumpda::PixelBox box;
};

// The words pdftotext -bbox finds on each page, in its reading order, their boxes in pixels.
std::vector<std::vector<FoundWord>> WordsOnPages(const std::string& pdf)
{
    RunResult r = RunProgram("pdftotext", {"-bbox", pdf, "-"});
    EXPECT_EQ(r.exitStatus, 0) << r.err;
    static const std::regex element(
        R"re(<page |<word xMin="([0-9.]+)" yMin="([0-9.]+)" xMax="([0-9.]+)" yMax="([0-9.]+)">([^<]*)</word>)re");
    auto pixels = [](const std::string& points) { return static_cast<int32_t>(std::lround(std::stod(points) * kPixelsPerPoint)); };
    std::vector<std::vector<FoundWord>> pages;
    for (std::sregex_iterator at(r.out.begin(), r.out.end(), element), end; at != end; ++at) {
        if (!(*at)[5].matched) {
            pages.emplace_back();
            continue;
        }
        const lumpda::PixelBox box{pixels((*at)[1]), pixels((*at)[2]), pixels((*at)[3]), pixels((*at)[4])};
        pages.back().push_back({(*at)[5].str(), box});
    }
    return pages;
}

// The fields of each image pdfimages lists but its object's number.
std::vector<std::string> ImagesListed(const std::string& pdf)
{
    RunResult r = RunProgram("pdfimages", {"-list", pdf});
    EXPECT_EQ(r.exitStatus, 0) << r.err;
    std::istringstream lines(r.out.substr(r.out.rfind("---\n") + 4));
    std::vector<std::string> images;
    for (std::string line; std::getline(lines, line);) {
        std::vector<std::string> fields = WordsOf(line);
        if (fields.size() > 10) fields.erase(fields.begin() + 10);
        std::string listed;
        for (const std::string& field : fields) listed += field + " ";
        images.push_back(listed);
    }
    return images;
}

class SearchablePdf : public ::testing::Test {
protected:
    void SetUp() override
    {
        drawn_ = DrawPage(dir_.path(), 1200, 360, 36, {"The quick brown fox jumps", "over the lazy dog again"});
        mkdir(dir_.File("arch").c_str(), 0755);
    }

    // A folder of the drawn page in the codings and fill orders given.
    void Document(const std::string& folder, const std::vector<std::pair<lumpda::Compression, int>>& codings)
    {
        mkdir(dir_.File(folder).c_str(), 0755);
        for (size_t i = 0; i < codings.size(); ++i) {
            lumpda::Page page{lumpda::AttributesFor(drawn_.bitmap, lumpda::Dpi(300)),
                              LibtiffEncode(drawn_.bitmap, codings[i].first, codings[i].second)};
            page.attributes.compression = codings[i].first;
            page.attributes.fillOrder = codings[i].second;
            lumpda::WritePage(dir_.File(folder + "/p" + std::to_string(i + 1) + ".pda"), page);
            pages_.push_back(page);
        }
    }

    // The PDF rendered at the pages' resolution, each page a PBM file's bytes.
    std::string Rendered(const std::string& pdf)
    {
        RunResult r = RunProgram("pdftoppm", {"-r", "300", "-mono", pdf, pdf + "-picture"});
        EXPECT_EQ(r.exitStatus, 0) << r.err;
        std::string pictures;
        for (size_t n = 1; n <= pages_.size(); ++n) pictures += ReadFile(pdf + "-picture-" + std::to_string(n) + ".pbm");
        return pictures;
    }

    TempDir dir_;
    DrawnPage drawn_;
    std::vector<lumpda::Page> pages_;
};

TEST_F(SearchablePdf, WordsComeOutInOrderWhereTheyWereDrawnOverThePagesOwnBytes)
{
    using lumpda::Compression;
    Document("arch/letter", {{Compression::Group4, 1}, {Compression::Group3, 2}, {Compression::None, 2}});
    RunResult run = Pdatool({"to-pdf", "--ocr", "-r", dir_.File("arch"), "-O", dir_.File("out"), "-j", "2"});
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    ASSERT_EQ(Pdatool({"to-pdf", "-r", dir_.File("arch"), "-O", dir_.File("plain")}).exitStatus, 0);
    const std::string pdf = dir_.File("out/arch/letter.pdf");
    const std::string plain = dir_.File("plain/arch/letter.pdf");

    RunResult checked = RunProgram("qpdf", {"--check", pdf});
    EXPECT_EQ(checked.exitStatus, 0) << checked.out << checked.err;
    const std::string page = "The quick brown fox jumps\nover the lazy dog again\n\n\f";
    EXPECT_EQ(RunProgram("pdftotext", {pdf, "-"}).out, page + page + page);
    std::vector<std::string> drawnWords;
    for (const DrawnWord& word : drawn_.words) drawnWords.push_back(word.text);
    std::vector<std::string> expected;
    for (size_t n = 0; n < pages_.size(); ++n) expected.insert(expected.end(), drawnWords.begin(), drawnWords.end());
    EXPECT_EQ(WordsOf(RunProgram("pdftotext", {"-layout", pdf, "-"}).out), expected);

    // Each word where it was drawn: its box against the drawn one, by intersection over union.
    std::vector<double> overlaps;
    for (const std::vector<FoundWord>& found : WordsOnPages(pdf)) {
        ASSERT_EQ(found.size(), drawn_.words.size());
        for (size_t i = 0; i < found.size(); ++i) {
            EXPECT_EQ(found[i].text, drawn_.words[i].text);
            overlaps.push_back(Overlap(found[i].box, drawn_.words[i].box));
            EXPECT_GT(overlaps.back(), 0.6) << found[i].text;
        }
    }
    std::sort(overlaps.begin(), overlaps.end());
    EXPECT_GE(overlaps.at(overlaps.size() / 2), 0.85) << "the median overlap";

    // The images are the pages' own: CCITT data as stored, the same as without the text, drawing the same pixels.
    const std::vector<std::string> images = ImagesListed(pdf);
    EXPECT_EQ(images, ImagesListed(plain));
    ASSERT_EQ(images.size(), 3u);
    EXPECT_TRUE(Mentions(images[0], " ccitt ")) << images[0];
    EXPECT_TRUE(Mentions(images[1], " ccitt ")) << images[1];
    EXPECT_TRUE(Mentions(images[2], " image ")) << images[2];
    ASSERT_EQ(RunProgram("pdfimages", {"-f", "1", "-l", "1", "-ccitt", pdf, dir_.File("image")}).exitStatus, 0);
    EXPECT_TRUE(ReadFile(dir_.File("image-000.ccitt")) == std::string(pages_[0].data.begin(), pages_[0].data.end()));
    EXPECT_TRUE(Rendered(pdf) == Rendered(plain)) << "the text layer drew something";
}

// A blank page gives a page without text (no layer), not a failure.
TEST_F(SearchablePdf, ABlankPageHasNoText)
{
    lumpda::WriteBitmap(dir_.File("blank.pda"), lumpda::Bitmap(600, 400), lumpda::Dpi(300));
    RunResult run = Pdatool({"to-pdf", "--ocr", dir_.File("blank.pda"), "-o", dir_.File("blank.pdf")});
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_EQ(RunProgram("pdftotext", {dir_.File("blank.pdf"), "-"}).out, "\f");
    EXPECT_FALSE(Mentions(ReadFile(dir_.File("blank.pdf")), "/Font")) << "a layer of no words";
}

// A run with --ocr makes again an output made without, and the other way
// round; one made with the same text is kept.
TEST_F(SearchablePdf, ARunAgainKnowsWhetherAnOutputHasText)
{
    Document("arch/memo", {{lumpda::Compression::Group4, 1}});
    const std::vector<std::string> plain = {"to-pdf", "-r", dir_.File("arch"), "-O", dir_.File("out")};
    std::vector<std::string> searchable = plain;
    searchable.push_back("--ocr");
    std::vector<std::string> otherLanguages = plain;
    otherLanguages.push_back("--ocr=eng+osd");
    struct Step {
        const char* name;
        const std::vector<std::string>& run;
        const char* summary;
        bool hasText;
    } const steps[] = {
        {"without text", plain, "1 converted, 0 skipped", false},
        {"with text", searchable, "1 converted, 0 skipped", true},
        {"with the same text", searchable, "0 converted, 1 skipped", true},
        {"in other languages", otherLanguages, "1 converted, 0 skipped", true},
        {"without text again", plain, "1 converted, 0 skipped", false},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        RunResult r = Pdatool(step.run);
        EXPECT_EQ(r.exitStatus, 0) << r.err;
        EXPECT_TRUE(Mentions(r.err, step.summary)) << r.err;
        EXPECT_EQ(RunProgram("pdftotext", {dir_.File("out/arch/memo.pdf"), "-"}).out.size() > 1, step.hasText);
    }
}

// Languages that are no list or are not installed fail before any page is read, naming the package.
TEST_F(SearchablePdf, LanguagesAreCheckedFirst)
{
    Document("arch/memo", {{lumpda::Compression::Group4, 1}});
    const std::string page = dir_.File("arch/memo/p1.pda");
    RunResult notInstalled = Pdatool({"to-pdf", "--ocr=eng+qqq", page, "-o", dir_.File("out.pdf")});
    EXPECT_EQ(notInstalled.exitStatus, 1);
    EXPECT_TRUE(Mentions(notInstalled.err, "--ocr eng+qqq: ")) << notInstalled.err;
    EXPECT_TRUE(Mentions(notInstalled.err, "not installed: qqq (install tesseract-ocr-qqq")) << notInstalled.err;
    RunResult notAList = Pdatool({"to-pdf", "--ocr=../eng", page, "-o", dir_.File("out.pdf")});
    EXPECT_EQ(notAList.exitStatus, 2);
    EXPECT_TRUE(Mentions(notAList.err, "--ocr: no list of recognition languages")) << notAList.err;
    RunResult elsewhere = Pdatool({"to-tiff", "--ocr", page, "-o", dir_.File("out.tif")});
    EXPECT_EQ(elsewhere.exitStatus, 2);
    EXPECT_TRUE(Mentions(elsewhere.err, "--ocr does not go with to-tiff")) << elsewhere.err;
    EXPECT_FALSE(FileExists(dir_.File("out.pdf")));
}

} // namespace
