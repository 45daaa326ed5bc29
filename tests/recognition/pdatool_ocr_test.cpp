// pdatool ocr on pages drawn with known words: a folder tree into one text
// file per document, resumed; hOCR and JSON words by the output's extension
// or --format; languages refused before any page is read.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "drawn_page.h"
#include "program_run.h"
#include "temp_dir.h"

namespace {

RunResult Pdatool(const std::vector<std::string>& args) { return RunProgram(LUM_BIN_DIR "/pdatool", args); }

bool Mentions(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// One document of two pages, in the folder arch/letter. drawn_[n] keeps the words and boxes of
// page n + 1, so a test can compare what was recognized with what was drawn.
class PdatoolOcr : public ::testing::Test {
protected:
    void SetUp() override
    {
        mkdir(dir_.File("arch").c_str(), 0755);
        mkdir(dir_.File("arch/letter").c_str(), 0755);
        const char* lines[] = {"Dear Madam", "Yours faithfully"};
        for (int n = 0; n < 2; ++n) {
            // At 300 dpi, 42 pixels make letters of about 10 points, a common size in print.
            DrawnPage page = DrawPage(dir_.path(), 1748, 300, 42, {lines[n]});
            lumpda::WriteBitmap(dir_.File("arch/letter/page" + std::to_string(n + 1) + ".pda"), page.bitmap,
                                lumpda::Dpi(300));
            drawn_.push_back(page);
        }
    }

    TempDir dir_;
    std::vector<DrawnPage> drawn_;
};

// The three runs share one output folder and their order matters: the second must find the first
// one's output, and the third must replace it although the pages are unchanged.
TEST_F(PdatoolOcr, ATreeGivesOneTextFilePerDocumentAndARunAgainResumes)
{
    RunResult run = Pdatool({"ocr", "-r", dir_.File("arch"), "-O", dir_.File("out"), "-j", "2"});
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_TRUE(Mentions(run.err, "1 converted, 0 skipped, 0 failed")) << run.err;
    // A form feed stands between the pages, not after the last one. The path keeps arch, the name
    // of the folder given, and the document's folder gives the file its name.
    EXPECT_EQ(ReadFile(dir_.File("out/arch/letter.txt")), "Dear Madam\n\fYours faithfully\n");
    // This run leaves out -j, so a different number of jobs must not make the text count as out of
    // date.
    RunResult again = Pdatool({"ocr", "-r", dir_.File("arch"), "-O", dir_.File("out")});
    EXPECT_TRUE(Mentions(again.err, "0 converted, 1 skipped, 0 failed")) << again.err;
    // Other languages are other settings: the text is read again.
    RunResult otherLanguages = Pdatool({"ocr", "--lang", "eng+osd", "-r", dir_.File("arch"), "-O", dir_.File("out")});
    EXPECT_TRUE(Mentions(otherLanguages.err, "1 converted, 0 skipped, 0 failed")) << otherLanguages.err;
}

TEST_F(PdatoolOcr, HocrAndJsonWordsCarryEachWordWithItsBox)
{
    const std::string page = dir_.File("arch/letter/page1.pda");
    // The first word of the first page, "Dear", is the one whose box is checked below.
    const DrawnWord& dear = drawn_[0].words[0];
    ASSERT_EQ(Pdatool({"ocr", page, "-o", dir_.File("page.hocr")}).exitStatus, 0);
    const std::string hocr = ReadFile(dir_.File("page.hocr"));
    EXPECT_TRUE(Mentions(hocr, "<div class=\"ocr_page\" id=\"page_1\"")) << hocr;
    // The box is the whole page in pixels. ppageno counts from 0, while the id above counts from
    // 1.
    EXPECT_TRUE(Mentions(hocr, "bbox 0 0 1748 300; ppageno 0; scan_res 300 300")) << hocr;
    // The pattern starts at the end of the opening tag, so the word must be the element's whole
    // text, with a space after the element to part it from the next word.
    EXPECT_TRUE(Mentions(hocr, "\">Dear</span> ")) << hocr;
    EXPECT_TRUE(Mentions(hocr, "\">Madam</span> ")) << hocr;

    // Here --format chooses the format, as "-" has no extension to tell it, and the document
    // arrives on standard output.
    RunResult json = Pdatool({"ocr", "--format", "json", page, "-o", "-"});
    ASSERT_EQ(json.exitStatus, 0) << json.err;
    // Python's own parser reads it, and finds the first word where it was drawn.
    RunResult parsed = RunProgram("/usr/bin/python3",
                                  {"-c", "import json, sys; page = json.loads(sys.argv[1])['pages'][0]; "
                                         "word = page['blocks'][0]['lines'][0]['words'][0]; "
                                         "print(word['text'], *word['box'], page['dpi'])",
                                   json.out});
    ASSERT_EQ(parsed.exitStatus, 0) << parsed.err << json.out;
    int left = 0, top = 0, right = 0, bottom = 0;
    char text[32] = {};
    // %31s leaves room in text for the ending null. The resolution printed last is not scanned,
    // but a page without it would already have failed in Python.
    ASSERT_EQ(std::sscanf(parsed.out.c_str(), "%31s %d %d %d %d", text, &left, &top, &right, &bottom), 5) << parsed.out;
    EXPECT_STREQ(text, "Dear");
    // Recognition finds the edges of the ink only roughly; 4 pixels at 300 dpi are about a third
    // of a millimetre.
    EXPECT_NEAR(left, dear.box.left, 4);
    EXPECT_NEAR(top, dear.box.top, 4);
    EXPECT_NEAR(right, dear.box.right, 4);
    EXPECT_NEAR(bottom, dear.box.bottom, 4);
}

// A file's name may be any bytes: hOCR and JSON show it as valid UTF-8
// (bytes that are not as \xHH), so that strict parsers read the whole file.
TEST_F(PdatoolOcr, NamesOfAnyBytesLeaveHocrAndJsonReadable)
{
    const std::string folder = dir_.File("odd/lett\xe9r");
    mkdir(dir_.File("odd").c_str(), 0755);
    mkdir(folder.c_str(), 0755);
    // A blank page will do, since only the names are checked. The & in the name must also be
    // escaped in hOCR, or the XML parser refuses the file.
    lumpda::WriteBitmap(folder + "/p\xff&1.pda", lumpda::Bitmap(64, 64), lumpda::Dpi(300));
    // Each reader prints the document's title, a space, and then text that holds the page's file
    // name, so the same two checks serve both formats.
    const char* const readers[][2] = {
        {"json", "import json, sys; words = json.load(open(sys.argv[1], encoding='utf-8')); "
                 "print(words['title'], words['pages'][0]['source'].split('/')[-1])"},
        {"hocr", "import sys, xml.etree.ElementTree as tree; html = tree.parse(sys.argv[1]).getroot(); "
                 "space = {'x': 'http://www.w3.org/1999/xhtml'}; "
                 "print(html.find('x:head/x:title', space).text, html.find('.//x:div', space).get('title'))"},
    };
    for (const auto& [format, reader] : readers) {
        SCOPED_TRACE(format);
        RunResult run = Pdatool({"ocr", "--format", format, "-r", dir_.File("odd"), "-O", dir_.File("out")});
        ASSERT_EQ(run.exitStatus, 0) << run.err;
        // The output file's own name keeps the raw byte; only the text inside it shows the byte as
        // \xe9.
        RunResult read = RunProgram("/usr/bin/python3", {"-c", reader, dir_.File("out/odd/lett\xe9r." + std::string(format))});
        EXPECT_EQ(read.exitStatus, 0) << read.err;
        // The space after the name is the one print puts between its values, so the title must end
        // there.
        EXPECT_TRUE(Mentions(read.out, "lett\\xe9r ")) << read.out;
        EXPECT_TRUE(Mentions(read.out, "p\\xff&1.pda")) << read.out;
    }
}

// A malformed list is a usage error with status 2; a well-formed list that names a missing
// language fails with status 1.
TEST_F(PdatoolOcr, LanguagesAreCheckedBeforeAnyPageIsRead)
{
    RunResult notAList = Pdatool({"ocr", "--lang", "../eng", dir_.File("arch/letter/page1.pda")});
    EXPECT_EQ(notAList.exitStatus, 2);
    EXPECT_TRUE(Mentions(notAList.err, "--lang: no list of recognition languages")) << notAList.err;
    RunResult notInstalled = Pdatool({"ocr", "--lang", "eng+qqq", dir_.File("arch/letter/page1.pda")});
    EXPECT_EQ(notInstalled.exitStatus, 1);
    // The message must name qqq alone, the part of the list that is missing, and the package that
    // would supply it.
    EXPECT_TRUE(Mentions(notInstalled.err, "not installed: qqq (install tesseract-ocr-qqq")) << notInstalled.err;
    // Neither run may leave a text file beside the page.
    EXPECT_FALSE(FileExists(dir_.File("arch/letter/page1.txt")));
}

} // namespace
