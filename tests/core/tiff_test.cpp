// TIFF import and export: pages whose strip a PDA page holds go in byte for
// byte, others are coded again as Group 4 with the same pixels; files and
// memory alike.
#include <gtest/gtest.h>

#include <tiffio.h>

#include "library_fixtures.h"
#include "lumpda.hpp"
#include "program_run.h"
#include "temp_dir.h"

namespace {

// Sends pages made from pattern bitmaps through TIFF export and import and compares what comes
// back. PageOf pairs an encoded strip with attributes that describe it, SomePages gathers three
// such pages, and ExpectSamePages checks that an import returned them unchanged. The other tests
// cover targets that exist, empty page lists, strips that have to be coded again, inexact
// resolutions and input that is no TIFF. Each test makes its own TempDir, so none depends on files
// another one left.
lumpda::Page PageOf(const lumpda::Bitmap& bitmap, lumpda::Compression compression, int fillOrder, int32_t divisor)
{
    // The position, 8 and 16, is not zero, so an export or import that dropped it would fail the
    // attribute comparison.
    lumpda::Page page{lumpda::AttributesFor(bitmap, lumpda::Divisor(divisor), 8, 16),
                      LibtiffEncode(bitmap, compression, fillOrder)};
    // AttributesFor is told neither value, so both are set here to match how LibtiffEncode coded
    // the strip. Otherwise the attributes would describe other bytes than the page holds.
    page.attributes.compression = compression;
    page.attributes.fillOrder = fillOrder;
    return page;
}

std::vector<lumpda::Page> SomePages()
{
    return {PageOf(PatternBitmap(120, 50), lumpda::Compression::Group4, 1, 4),
            PageOf(PatternBitmap(33, 20, 4), lumpda::Compression::None, 2, 7),
            PageOf(PatternBitmap(64, 64, 9), lumpda::Compression::Group3, 1, 2)};
}

void ExpectSamePages(const std::vector<lumpda::ImportedPage>& imported, const std::vector<lumpda::Page>& pages)
{
    // The loop indexes imported by the size of pages, so a mismatch has to return here. ASSERT
    // leaves only this helper; the calling test goes on.
    ASSERT_EQ(imported.size(), pages.size());
    for (size_t i = 0; i < pages.size(); ++i) {
        // The flag is checked beside the bytes, because decoding and coding again could happen to
        // give equal bytes.
        EXPECT_TRUE(imported[i].storedVerbatim) << i;
        EXPECT_EQ(imported[i].page.attributes, pages[i].attributes) << i;
        EXPECT_EQ(imported[i].page.data, pages[i].data) << i;
        EXPECT_TRUE(imported[i].warnings.empty()) << i;
    }
}

TEST(Tiff, ExportedPagesImportByteForByte)
{
    TempDir dir;
    const std::vector<lumpda::Page> pages = SomePages();
    lumpda::ExportTiff(dir.File("pages.tif"), pages);
    ExpectSamePages(lumpda::ImportTiff(dir.File("pages.tif")), pages);
    const std::vector<uint8_t> inMemory = lumpda::ExportTiffToMemory(pages);
    EXPECT_EQ(std::string(inMemory.begin(), inMemory.end()), ReadFile(dir.File("pages.tif")));
    ExpectSamePages(lumpda::ImportTiffFromMemory(inMemory), pages);
}

TEST(Tiff, ExportKeepsAnExistingFileUnlessReplaceIsAsked)
{
    TempDir dir;
    WriteFile(dir.File("taken.tif"), "keep me");
    EXPECT_THROW(lumpda::ExportTiff(dir.File("taken.tif"), SomePages()), lumpda::Error);
    EXPECT_EQ(ReadFile(dir.File("taken.tif")), "keep me");
    lumpda::ExportTiff(dir.File("taken.tif"), SomePages(), {.replace = true});
    EXPECT_EQ(lumpda::ImportTiff(dir.File("taken.tif")).size(), 3u);
}

// Whether to replace is an option, not a bare bool.
template <class Replace>
concept ExportsWith = requires(std::span<const lumpda::Page> pages, Replace replace) {
    // The call is never evaluated, so no file is written; the concept asks only whether it
    // compiles with an argument of type Replace.
    lumpda::ExportTiff("pages.tif", pages, replace);
};
static_assert(ExportsWith<lumpda::TiffExportOptions> && !ExportsWith<bool>);

// A TIFF of no pages would have no image directory, which no reader takes.
TEST(Tiff, ExportOfNoPagesIsRefusedAndWritesNothing)
{
    TempDir dir;
    WriteFile(dir.File("taken.tif"), "keep me");
    // The existing file is tried with replace set, so that the refusal can only come from the
    // empty page list and has to come before the file is touched.
    for (auto [name, options] : {std::pair{"new.tif", lumpda::TiffExportOptions{}}, {"taken.tif", {.replace = true}}}) {
        try {
            lumpda::ExportTiff(dir.File(name), {}, options);
            ADD_FAILURE() << name << " written";
        } catch (const lumpda::Error& e) {
            EXPECT_EQ(e.status(), ERR_INVALID_PARAMETER);
            EXPECT_EQ(e.description(), "cannot write a TIFF of no pages (a TIFF holds one page or more; "
                                       "ERR_INVALID_PARAMETER)");
        }
    }
    EXPECT_EQ(FolderEntries(dir.path()), std::vector<std::string>{"taken.tif"});
    EXPECT_EQ(ReadFile(dir.File("taken.tif")), "keep me");
    EXPECT_THROW(lumpda::ExportTiffToMemory({}), lumpda::Error);
}

// A page whose strip a PDA page cannot hold (here min-is-black) is decoded
// and coded as Group 4: the same pixels, another compression.
TEST(Tiff, OtherPagesAreCodedAgainWithTheSamePixels)
{
    TempDir dir;
    const lumpda::Bitmap bitmap = PatternBitmap(77, 31, 6);
    WriteBilevelTiff(dir.File("black.tif"), bitmap, true, 200);

    std::vector<lumpda::ImportedPage> pages = lumpda::ImportTiff(dir.File("black.tif"));
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_FALSE(pages[0].storedVerbatim);
    EXPECT_EQ(pages[0].page.attributes.compression, lumpda::Compression::Group4);
    EXPECT_EQ(pages[0].page.attributes.resolution.divisor(), 6);
    // Pixels are compared after decoding because the coded bytes differ by design. A mix-up of
    // black and white would show here as inverted bits.
    EXPECT_EQ(lumpda::DecodePage(pages[0].page.attributes, pages[0].page.data).bits(), bitmap.bits());
}

TEST(Tiff, InexactValuesAreRefusedUnlessNearestIsAsked)
{
    TempDir dir;
    lumpda::Page page = SomePages()[0];
    lumpda::ExportTiff(dir.File("page.tif"), std::vector{page});
    // 250 dpi: a TIFF can say it, a PDA page cannot.
    TIFF* tiff = TIFFOpen(dir.File("page.tif").c_str(), "r+");
    // 1200 / 250 is 4.8, no whole divisor, so a lumpda::Page cannot carry this value and the tags
    // are changed through libtiff after the export.
    TIFFSetField(tiff, TIFFTAG_XRESOLUTION, 250.0f);
    TIFFSetField(tiff, TIFFTAG_YRESOLUTION, 250.0f);
    TIFFRewriteDirectory(tiff);
    TIFFClose(tiff);
    try {
        lumpda::ImportTiff(dir.File("page.tif"));
        FAIL() << "imported";
    } catch (const lumpda::Error& e) {
        EXPECT_EQ(e.status(), ERR_INVALID_PARAMETER);
        EXPECT_NE(e.problem().find("resolution 250 dpi"), std::string::npos) << e.what();
    }
    std::vector<lumpda::ImportedPage> nearest = lumpda::ImportTiff(dir.File("page.tif"), lumpda::Fit::Nearest);
    // Divisor 5 gives 240 dpi, 10 away from 250, while divisor 4 gives 300, 50 away.
    EXPECT_EQ(nearest[0].page.attributes.resolution.divisor(), 5);
    ASSERT_FALSE(nearest[0].warnings.empty());
    EXPECT_NE(nearest[0].warnings[0].find("stored as 240 dpi"), std::string::npos) << nearest[0].warnings[0];
}

TEST(Tiff, WhatIsNoTiffIsRefusedByName)
{
    TempDir dir;
    WriteFile(dir.File("text.tif"), "not a tiff");
    for (const std::string& name : {dir.File("text.tif"), dir.File("missing.tif"), std::string("http://127.0.0.1:9/a.tif")}) {
        try {
            lumpda::ImportTiff(name);
            FAIL() << name;
        } catch (const lumpda::Error& e) {
            EXPECT_EQ(e.document(), name);
        }
    }
    const std::string text = "not a tiff";
    // The span only views text, which must therefore outlive the call.
    EXPECT_THROW(lumpda::ImportTiffFromMemory(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size())),
                 lumpda::Error);
}

} // namespace
