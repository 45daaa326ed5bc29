// The invisible text a PDF lays over each page from PdfExportOptions::pageWords:
// poppler's pdftotext finds the words in their order and each on its box,
// while the page's image keeps its own bytes and renders to the same pixels.
#include <gtest/gtest.h>

#include <cmath>
#include <regex>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "library_fixtures.h"
#include "lumpda_pdf.hpp"
#include "lumpda_status.h"
#include "program_run.h"
#include "temp_dir.h"

namespace {

using lumpda::PixelBox;
using lumpda::TextLayerLine;

// Pixels of 300 dpi in points.
constexpr double kPointsPerPixel = 72.0 / 300;

struct FoundWord {
    std::string text;
    double xMin, yMin, xMax, yMax; // points from the page's top left
};

// The words pdftotext -bbox finds on the PDF's pages, in its reading order.
std::vector<FoundWord> WordsFound(const std::string& pdf)
{
    RunResult r = RunProgram("pdftotext", {"-bbox", pdf, "-"});
    EXPECT_EQ(r.exitStatus, 0) << r.err;
    static const std::regex word(
        R"re(<word xMin="([0-9.]+)" yMin="([0-9.]+)" xMax="([0-9.]+)" yMax="([0-9.]+)">([^<]*)</word>)re");
    std::vector<FoundWord> found;
    for (std::sregex_iterator at(r.out.begin(), r.out.end(), word), end; at != end; ++at)
        found.push_back({(*at)[5], std::stod((*at)[1]), std::stod((*at)[2]), std::stod((*at)[3]), std::stod((*at)[4])});
    return found;
}

std::string Utf8(char32_t point)
{
    std::string text;
    if (point < 0x800) {
        text += static_cast<char>(0xC0 | (point >> 6));
    } else {
        text += static_cast<char>(0xE0 | (point >> 12));
        text += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
    }
    return text + static_cast<char>(0x80 | (point & 0x3F));
}

// Words of 100 different characters each (CJK ideographs), three of them
// more than the 255 codes of a font.
std::string ManyCharacters(char32_t word)
{
    std::string text;
    for (char32_t point = 0x4E00 + 100 * word; point < 0x4E00 + 100 * (word + 1); ++point) text += Utf8(point);
    return text;
}

// Two columns of a page 1000 pixels wide, the left one read first, with
// words beyond Latin-1 and beyond the first font.
std::vector<TextLayerLine> ColumnsOfWords()
{
    return {
        {{100, 100, 420, 140}, {{"Grüße", {100, 100, 230, 140}}, {"aus", {250, 108, 300, 140}}, {"Köln", {320, 100, 420, 140}}}},
        {{100, 150, 400, 196}, {{"naïve", {100, 150, 200, 186}}, {"(fish)", {220, 150, 400, 196}}}},
        {{600, 100, 900, 150}, {{"right", {600, 100, 760, 150}}, {"column", {780, 110, 900, 150}}}},
        {{600, 150, 900, 190}, {{ManyCharacters(0), {600, 150, 700, 190}}, {ManyCharacters(1), {710, 150, 800, 190}},
                                {ManyCharacters(2), {810, 150, 900, 190}}}},
    };
}

class PdfTextLayer : public ::testing::Test {
protected:
    // A PDF of the page, with a text layer of the lines or without one.
    std::string MakePdf(const lumpda::Page& page, const std::string& name, const std::vector<TextLayerLine>* lines)
    {
        lumpda::PdfExportOptions options;
        options.creationTime = 0;
        if (lines)
            options.pageWords = [&page, lines](const lumpda::PageAttributes& attributes, std::span<const uint8_t> data) {
                // The reader sees the page as stored, before the writer turns any bits round.
                EXPECT_TRUE(attributes == page.attributes);
                EXPECT_TRUE(std::equal(data.begin(), data.end(), page.data.begin(), page.data.end()));
                return *lines;
            };
        const std::string path = dir_.File(name);
        lumpda::ExportPdf(path, std::span<const lumpda::Page>(&page, 1), options);
        return path;
    }

    // The page rendered at its resolution, as a PBM file's bytes.
    std::string Rendered(const std::string& pdf)
    {
        RunResult r = RunProgram("pdftoppm", {"-r", "300", "-mono", pdf, pdf + "-picture"});
        EXPECT_EQ(r.exitStatus, 0) << r.err;
        return ReadFile(pdf + "-picture-1.pbm");
    }

    struct ImageFound {
        std::string listed; // the line of pdfimages -list, "1 0 stencil 1000 400 - 1 1 ccitt no 0 300 300 ..."
        std::string bytes;  // CCITT data as stored, other data as a PBM
    };
    ImageFound Image(const std::string& pdf)
    {
        RunResult list = RunProgram("pdfimages", {"-list", pdf});
        RunResult r = RunProgram("pdfimages", {"-ccitt", pdf, pdf + "-image"});
        EXPECT_EQ(r.exitStatus, 0) << r.err;
        // Its fields but the number of its object, which the text layer's objects before it change.
        std::istringstream fields(list.out.substr(list.out.rfind("---\n") + 4));
        std::string listed;
        std::string field;
        for (int i = 0; fields >> field; ++i)
            if (i != 10) listed += field + " ";
        // Group 3 data has its parameters in a file beside it.
        const std::string stem = pdf + "-image-000.";
        return {listed + ReadFile(stem + "params"), FileExists(stem + "ccitt") ? ReadFile(stem + "ccitt") : ReadFile(stem + "pbm")};
    }

    TempDir dir_;
};

// Every way a page's bytes go into a PDF keeps them, and the words come out.
TEST_F(PdfTextLayer, WordsComeOutInOrderOnTheirBoxesOverTheSameImage)
{
    const lumpda::Bitmap bitmap = PatternBitmap(1000, 400, 7);
    struct Case {
        const char* name;
        lumpda::Compression compression;
        int fillOrder;
    } const cases[] = {
        {"g4", lumpda::Compression::Group4, 1},     {"g4-reversed", lumpda::Compression::Group4, 2},
        {"g3", lumpda::Compression::Group3, 1},     {"g3-reversed", lumpda::Compression::Group3, 2},
        {"raw", lumpda::Compression::None, 1},      {"raw-reversed", lumpda::Compression::None, 2},
    };
    const std::vector<TextLayerLine> lines = ColumnsOfWords();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        lumpda::Page page{lumpda::AttributesFor(bitmap), LibtiffEncode(bitmap, c.compression, c.fillOrder)};
        page.attributes.compression = c.compression;
        page.attributes.fillOrder = c.fillOrder;
        const std::string plain = MakePdf(page, std::string(c.name) + ".pdf", nullptr);
        const std::string text = MakePdf(page, std::string(c.name) + "-text.pdf", &lines);

        RunResult checked = RunProgram("qpdf", {"--check", text});
        EXPECT_EQ(checked.exitStatus, 0) << checked.out << checked.err;
        const ImageFound image = Image(text);
        EXPECT_EQ(image.listed, Image(plain).listed);
        EXPECT_EQ(image.bytes, Image(plain).bytes);
        const bool ccitt = c.compression != lumpda::Compression::None;
        EXPECT_NE(image.listed.find(ccitt ? " ccitt " : " image "), std::string::npos) << image.listed;
        if (ccitt && c.fillOrder == 1) {
            EXPECT_EQ(image.bytes, std::string(page.data.begin(), page.data.end()));
        }
        EXPECT_EQ(Rendered(text), Rendered(plain)) << "the text layer drew something";

        RunResult extracted = RunProgram("pdftotext", {text, "-"});
        EXPECT_EQ(extracted.out, "Grüße aus Köln\nnaïve (fish)\n\nright column\n" + ManyCharacters(0) + " " +
                                     ManyCharacters(1) + " " + ManyCharacters(2) + "\n\n\f");
        const std::vector<FoundWord> found = WordsFound(text);
        std::vector<lumpda::TextLayerWord> given;
        for (const TextLayerLine& line : lines) given.insert(given.end(), line.words.begin(), line.words.end());
        ASSERT_EQ(found.size(), given.size());
        for (size_t i = 0; i < given.size(); ++i) {
            SCOPED_TRACE(given[i].text.substr(0, 12));
            EXPECT_EQ(found[i].text, given[i].text);
            const PixelBox& box = given[i].box;
            EXPECT_NEAR(found[i].xMin, box.left * kPointsPerPixel, 0.01);
            EXPECT_NEAR(found[i].xMax, box.right * kPointsPerPixel, 0.01);
            // A word's height is of twentieths of the font size, here the tallest word's 50 pixels.
            EXPECT_NEAR(found[i].yMin, box.top * kPointsPerPixel, 50 * kPointsPerPixel / 40 + 0.01);
            EXPECT_NEAR(found[i].yMax, box.bottom * kPointsPerPixel, 0.01);
        }
    }
}

// The pages of a document share their fonts, whose codes are the
// document's: each page's words come out of its own page, those of a page
// that needs new codes after another filled a block of them too.
TEST_F(PdfTextLayer, PagesShareTheirFontsAndKeepTheirWords)
{
    const lumpda::Page page = G4Page(PatternBitmap(1000, 400, 5));
    const std::vector<std::vector<TextLayerLine>> pageLines = {
        {{{100, 100, 420, 140}, {{"Grüße", {100, 100, 230, 140}}, {"aus", {250, 108, 300, 140}}}}},
        {{{100, 100, 420, 140}, {{"aus", {100, 108, 150, 140}}, {"Köln", {170, 100, 270, 140}}}}},
        {{{100, 100, 900, 140}, {{ManyCharacters(0), {100, 100, 300, 140}}, {ManyCharacters(1), {310, 100, 500, 140}},
                                 {ManyCharacters(2), {510, 100, 700, 140}}, {"Grüße", {710, 100, 900, 140}}}}},
        {{{100, 100, 420, 140}, {{ManyCharacters(3), {100, 100, 300, 140}}, {"Köln", {320, 100, 420, 140}}}}},
    };
    const std::vector<lumpda::Page> pages(pageLines.size(), page);
    lumpda::PdfExportOptions options;
    options.creationTime = 0;
    size_t read = 0;
    options.pageWords = [&](const lumpda::PageAttributes&, std::span<const uint8_t>) { return pageLines.at(read++); };
    const std::string pdf = dir_.File("pages.pdf");
    lumpda::ExportPdf(pdf, pages, options);

    RunResult checked = RunProgram("qpdf", {"--check", pdf});
    EXPECT_EQ(checked.exitStatus, 0) << checked.out << checked.err;
    const std::string expected[] = {"Grüße aus", "aus Köln",
                                    ManyCharacters(0) + " " + ManyCharacters(1) + " " + ManyCharacters(2) + " Grüße",
                                    ManyCharacters(3) + " Köln"};
    std::vector<std::set<std::string>> fonts; // each page's lines of pdffonts, which name each font's object
    for (size_t i = 0; i < pageLines.size(); ++i) {
        SCOPED_TRACE(i + 1);
        const std::string number = std::to_string(i + 1);
        RunResult extracted = RunProgram("pdftotext", {"-f", number, "-l", number, pdf, "-"});
        EXPECT_EQ(extracted.out, expected[i] + "\n\n\f");
        RunResult listed = RunProgram("pdffonts", {"-f", number, "-l", number, pdf});
        std::istringstream lines(listed.out.substr(listed.out.rfind("---\n") + 4));
        fonts.emplace_back();
        for (std::string line; std::getline(lines, line);) fonts.back().insert(line);
    }
    // The words of the first two pages are of one block of codes and the same faces.
    EXPECT_EQ(fonts[0], fonts[1]);
    EXPECT_NE(fonts[2], fonts[0]);
}

// A page without words (and words that have no box or no text) make the
// PDF the pages alone make, byte for byte.
TEST_F(PdfTextLayer, APageWithoutWordsHasNoLayer)
{
    const lumpda::Page page = G4Page(PatternBitmap(300, 200, 3));
    const std::vector<TextLayerLine> none;
    const std::vector<TextLayerLine> empty = {
        {{10, 10, 100, 40}, {}},
        {{10, 50, 100, 80}, {{"", {10, 50, 100, 80}}, {"flat", {10, 50, 100, 50}}, {"thin", {10, 50, 10, 80}}}},
    };
    const std::string plain = ReadFile(MakePdf(page, "plain.pdf", nullptr));
    EXPECT_EQ(ReadFile(MakePdf(page, "none.pdf", &none)), plain);
    EXPECT_EQ(ReadFile(MakePdf(page, "empty.pdf", &empty)), plain);
}

// What the reader throws fails the PDF, naming the page, and leaves nothing behind.
TEST_F(PdfTextLayer, AFailingReaderFailsThePdf)
{
    const lumpda::Page page = G4Page(PatternBitmap(300, 200, 3));
    const lumpda::Page pages[] = {page, page};
    lumpda::PdfExportOptions options;
    int read = 0;
    options.pageWords = [&read](const lumpda::PageAttributes&, std::span<const uint8_t>) -> std::vector<TextLayerLine> {
        if (++read == 2) throw lumpda::Error(ERR_NOT_SUPPORTED, "", "no engine for the words");
        return {};
    };
    try {
        lumpda::ExportPdf(dir_.File("out.pdf"), pages, options);
        FAIL() << "made";
    } catch (const lumpda::Error& e) {
        EXPECT_EQ(e.status(), ERR_NOT_SUPPORTED) << e.what();
        EXPECT_EQ(e.document(), dir_.File("out.pdf"));
        EXPECT_EQ(e.problem(), "page 2: no engine for the words");
    }
    EXPECT_TRUE(FolderEntries(dir_.path()).empty());
}

} // namespace
