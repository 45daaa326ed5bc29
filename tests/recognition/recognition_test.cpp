// Recognition of pages drawn with known words: the words in reading order,
// near the boxes they were drawn in, from a PDA page as from a bitmap and on
// two threads at once; a page without ink; languages refused or not installed.
// Each page read costs a good part of a second, so the pages are few and small.
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "drawn_page.h"
#include "lumpda_recognition.hpp"
#include "lumpda_status.h"
#include "program_run.h"
#include "temp_dir.h"

namespace {

bool Mentions(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

void ExpectTheDrawnWords(const DrawnPage& drawn, const lumpda::RecognizedPage& read)
{
    std::vector<lumpda::RecognizedWord> words = read.Words();
    ASSERT_EQ(words.size(), drawn.words.size()) << read.Text();
    for (size_t i = 0; i < words.size(); ++i) {
        EXPECT_EQ(words[i].text, drawn.words[i].text) << "word " << i;
        EXPECT_GT(Overlap(words[i].box, drawn.words[i].box), 0.8) << words[i].text;
        EXPECT_GT(words[i].confidence, 50) << words[i].text;
    }
}

TEST(Recognition, ReadsTheWordsOfAPdaPageInOrderWhereTheyWereDrawnOnTwoThreadsAtOnce)
{
    TempDir dir;
    DrawnPage drawn = DrawPage(dir.path(), 1748, 400, 42, {"The quick brown fox", "jumps over the lazy dog"});
    lumpda::WriteBitmap(dir.File("page.pda"), drawn.bitmap, lumpda::Dpi(300)); // Group 4
    lumpda::RecognizedPage read[2];
    std::thread other([&] {
        lumpda::Document document(dir.File("page.pda"));
        read[1] = lumpda::Recognize(document);
    });
    read[0] = lumpda::Recognize(drawn.bitmap, lumpda::Dpi(300), {"eng"});
    other.join();
    for (const lumpda::RecognizedPage& page : read) {
        ExpectTheDrawnWords(drawn, page);
        ASSERT_EQ(page.blocks.size(), 1u);
        EXPECT_EQ(page.blocks[0].lines.size(), 2u);
        EXPECT_EQ(page.Text(), "The quick brown fox\njumps over the lazy dog\n");
        EXPECT_EQ(page.width, 1748);
        EXPECT_EQ(page.resolution, lumpda::Dpi(300));
    }
}

// A table's rules are no words: its cells are read row by row.
TEST(Recognition, ReadsTheCellsOfARuledTableRowByRow)
{
    TempDir dir;
    DrawnPage drawn = DrawPage(dir.path(), 1748, 500, 36,
                               {"Name | City | Amount", "Miller | Leeds | 1250", "Carter | Bristol | 830"});
    lumpda::RecognizedPage read = lumpda::Recognize(drawn.bitmap, lumpda::Dpi(300), {"eng"});
    std::vector<lumpda::RecognizedWord> words = read.Words();
    ASSERT_EQ(words.size(), drawn.words.size()) << read.Text();
    for (size_t i = 0; i < words.size(); ++i) {
        EXPECT_EQ(words[i].text, drawn.words[i].text) << "word " << i;
        // The engine's box of a word in a cell may reach towards the rules.
        EXPECT_GT(Overlap(words[i].box, drawn.words[i].box), 0.5) << words[i].text;
    }
}

TEST(Recognition, APageWithoutInkHasNoWords)
{
    for (lumpda::Bitmap blank : {lumpda::Bitmap(1748, 400), lumpda::Bitmap()}) {
        lumpda::RecognizedPage read = lumpda::Recognize(blank, lumpda::Dpi(300));
        EXPECT_TRUE(read.blocks.empty());
        EXPECT_EQ(read.Text(), "");
    }
}

TEST(Recognition, ALanguageNotInstalledNamesItsPackage)
{
    // Missing beside an installed one, and as the main language.
    for (const char* languages : {"eng+qqq_old", "qqq_old+eng"}) {
        try {
            lumpda::Recognize(lumpda::Bitmap(64, 64), lumpda::Dpi(300), {languages});
            ADD_FAILURE() << "took " << languages;
        } catch (const lumpda::Error& e) {
            EXPECT_EQ(e.status(), ERR_NOT_SUPPORTED);
            EXPECT_TRUE(Mentions(e.what(), "not installed: qqq_old (")) << e.what();
            EXPECT_TRUE(Mentions(e.what(), "install tesseract-ocr-qqq-old")) << e.what();
        }
    }
}

TEST(Recognition, LanguagesThatAreNoListOfNamesAreRefused)
{
    for (const char* languages : {"", "eng+", "+eng", "../eng", "eng deu", "eng/../x"}) {
        try {
            lumpda::Recognize(lumpda::Bitmap(64, 64), lumpda::Dpi(300), {languages});
            ADD_FAILURE() << "took \"" << languages << "\"";
        } catch (const lumpda::Error& e) {
            EXPECT_EQ(e.status(), ERR_INVALID_PARAMETER) << languages;
            EXPECT_TRUE(Mentions(e.what(), "no list of recognition languages")) << e.what();
        }
    }
}

// Programs that do not read text never load the engine: only the
// recognition's own library links it.
TEST(RecognitionPart, OnlyTheRecognitionLibraryLinksTheEngine)
{
    for (const char* library : {"liblumpdaxx.so", "liblumpdaxx_conversions.so", "liblumpdaxx_recognition.so"}) {
        RunResult dynamic = RunProgram("readelf", {"-d", "-W", std::string(LUM_LIB_DIR) + "/" + library});
        ASSERT_EQ(dynamic.exitStatus, 0) << library << ": " << dynamic.err;
        EXPECT_EQ(Mentions(dynamic.out, "[libtesseract"), std::string(library) == "liblumpdaxx_recognition.so")
            << library;
    }
}

} // namespace
