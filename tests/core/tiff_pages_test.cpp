// TIFFs a page at a time: TiffReader reads any page on its own, TiffWriter
// appends pages and takes its name only when closed, and the whole-file
// functions are the same TIFFs.
#include <gtest/gtest.h>

#include <functional>

#include "library_fixtures.h"
#include "lumpda.hpp"
#include "program_run.h"
#include "temp_dir.h"

namespace {

std::vector<lumpda::Page> ThreePages()
{
    return {G4Page(PatternBitmap(120, 50, 1)), G4Page(PatternBitmap(33, 20, 4)), G4Page(PatternBitmap(64, 64, 9))};
}

int32_t StatusOf(const std::function<void()>& call)
{
    try {
        call();
    } catch (const lumpda::Error& e) {
        return e.status();
    }
    return 0;
}

TEST(TiffPages, AWriterAppendsAndTheNameAppearsWhenItCloses)
{
    TempDir dir;
    const std::vector<lumpda::Page> pages = ThreePages();
    lumpda::TiffWriter writer(dir.File("pages.tif"));
    for (const lumpda::Page& page : pages) writer.Append(page);
    EXPECT_EQ(writer.pageCount(), 3);
    EXPECT_FALSE(FileExists(dir.File("pages.tif"))); // nothing under the name while it is written
    writer.Close();
    EXPECT_EQ(FolderEntries(dir.path()), std::vector<std::string>{"pages.tif"});
    EXPECT_EQ(StatusOf([&] { writer.Append(pages[0]); }), ERR_INVALID_PARAMETER); // closed once
    EXPECT_EQ(StatusOf([&] { writer.Close(); }), ERR_INVALID_PARAMETER);

    // The whole-file export is the same TIFF, byte for byte.
    const std::vector<uint8_t> whole = lumpda::ExportTiffToMemory(pages);
    EXPECT_TRUE(ReadFile(dir.File("pages.tif")) == std::string(whole.begin(), whole.end()));
}

TEST(TiffPages, AReaderReadsAnyPageOnItsOwn)
{
    TempDir dir;
    const std::vector<lumpda::Page> pages = ThreePages();
    lumpda::ExportTiff(dir.File("pages.tif"), pages);
    lumpda::TiffReader reader(dir.File("pages.tif"));
    EXPECT_EQ(reader.pageCount(), 3);
    EXPECT_EQ(reader.name(), dir.File("pages.tif"));
    for (int n : {3, 1, 2, 3}) {
        lumpda::ImportedPage page = reader.ReadPage(n);
        EXPECT_TRUE(page.storedVerbatim);
        EXPECT_EQ(page.page.attributes, pages[n - 1].attributes) << n;
        EXPECT_EQ(page.page.data, pages[n - 1].data) << n;
    }
    for (int n : {0, 4, -1}) {
        try {
            reader.ReadPage(n);
            FAIL() << n;
        } catch (const lumpda::Error& e) {
            EXPECT_EQ(e.status(), ERR_INVALID_PARAMETER);
            EXPECT_EQ(e.problem(), "has no page " + std::to_string(n)) << e.what();
            EXPECT_EQ(e.reason(), "its pages run from 1 to 3");
        }
    }
}

// A page a TIFF cannot carry is refused and the writer goes on; a writer
// that goes without Close, or closes with no page, leaves nothing.
TEST(TiffPages, WhatFailsLeavesNothing)
{
    TempDir dir;
    const std::vector<lumpda::Page> pages = ThreePages();
    {
        lumpda::TiffWriter abandoned(dir.File("abandoned.tif"));
        abandoned.Append(pages[0]);
    }
    EXPECT_EQ(StatusOf([&] { lumpda::TiffWriter(dir.File("none.tif")).Close(); }), ERR_INVALID_PARAMETER);
    EXPECT_EQ(StatusOf([&] { lumpda::ExportTiff(dir.File("none.tif"), {}); }), ERR_INVALID_PARAMETER);
    EXPECT_EQ(StatusOf([&] { lumpda::ExportTiffToMemory({}); }), ERR_INVALID_PARAMETER);
    EXPECT_TRUE(FolderEntries(dir.path()).empty());

    lumpda::TiffWriter writer(dir.File("two.tif"));
    writer.Append(pages[0]);
    lumpda::Page jpeg = pages[1];
    jpeg.attributes.compression = static_cast<lumpda::Compression>(7);
    try {
        writer.Append(jpeg);
        FAIL() << "appended";
    } catch (const lumpda::Error& e) {
        EXPECT_EQ(e.status(), ERR_INVALID_PARAMETER);
        EXPECT_EQ(e.reason(), "page 2: the page has compression 7, which TIFF cannot carry here") << e.what();
    }
    writer.Append(pages[2]);
    writer.Close();
    std::vector<lumpda::ImportedPage> read = lumpda::ImportTiff(dir.File("two.tif"));
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[1].page.data, pages[2].data);
}

} // namespace
