// ExportPdf and its kin: the same PDF to a file, to memory and through a
// descriptor, of documents by name or pages in memory, judged by qpdf and
// pdfimages; each document opened once; the file identifier, the digest of
// the pages' part of the file; and what is refused, leaving nothing behind.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "file_opens.h"
#include "library_fixtures.h"
#include "lumpda_pdf.hpp"
#include "lumpda_status.h"
#include "program_run.h"
#include "temp_dir.h"

namespace {

std::string Text(const std::vector<uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

bool Mentions(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

class PdfExport : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (int n = 1; n <= 3; ++n) {
            pages_.push_back(G4Page(PatternBitmap(100 + n, 40, static_cast<uint32_t>(n))));
            names_.push_back(dir_.File("page" + std::to_string(n) + ".pda"));
            lumpda::WritePage(names_.back(), pages_.back());
        }
    }

    // qpdf finds nothing wrong, and each page's image is its own Group 4 bytes.
    void ExpectThePages(const std::string& pdf) const
    {
        RunResult checked = RunProgram("qpdf", {"--check", pdf});
        EXPECT_EQ(checked.exitStatus, 0) << checked.out << checked.err;
        RunResult images = RunProgram("pdfimages", {"-ccitt", pdf, dir_.File("image")});
        ASSERT_EQ(images.exitStatus, 0) << images.err;
        for (size_t i = 0; i < pages_.size(); ++i)
            EXPECT_EQ(ReadFile(dir_.File("image-00" + std::to_string(i) + ".ccitt")), Text(pages_[i].data)) << i;
    }

    TempDir dir_;
    std::vector<lumpda::Page> pages_;
    std::vector<std::string> names_;
    const lumpda::PdfExportOptions options_{.title = "Brief ü", .creationTime = 1700000000};
};

TEST_F(PdfExport, FileMemoryAndDescriptorHoldTheSamePdf)
{
    lumpda::ExportPdf(dir_.File("named.pdf"), names_, options_);
    ExpectThePages(dir_.File("named.pdf"));
    const std::string pdf = ReadFile(dir_.File("named.pdf"));
    EXPECT_EQ(Text(lumpda::ExportPdfToMemory(names_, options_)), pdf);
    EXPECT_EQ(Text(lumpda::ExportPdfToMemory(pages_, options_)), pdf) << "pages in memory make the same PDF";
    lumpda::ExportPdf(dir_.File("pages.pdf"), pages_, options_);
    EXPECT_EQ(ReadFile(dir_.File("pages.pdf")), pdf);

    // Through a pipe, which cannot seek, read on another thread.
    int pipe[2];
    ASSERT_EQ(::pipe(pipe), 0);
    std::string piped;
    std::thread reader([&] {
        char buffer[4096];
        for (ssize_t got; (got = ::read(pipe[0], buffer, sizeof buffer)) > 0;) piped.append(buffer, static_cast<size_t>(got));
    });
    lumpda::ExportPdfTo(pipe[1], names_, options_, "the pipe");
    ::close(pipe[1]);
    reader.join();
    ::close(pipe[0]);
    EXPECT_EQ(piped, pdf);

    // After what a descriptor already holds, from where it stands.
    const int fd = ::open(dir_.File("after.bin").c_str(), O_RDWR | O_CREAT | O_EXCL, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, "head", 4), 4);
    lumpda::ExportPdfTo(fd, pages_, options_);
    ::close(fd);
    EXPECT_EQ(ReadFile(dir_.File("after.bin")), "head" + pdf);

    RunResult info = RunProgram("pdfinfo", {"-isodates", dir_.File("named.pdf")});
    EXPECT_TRUE(Mentions(info.out, "Title:           Brief ü\n")) << info.out;
    EXPECT_TRUE(Mentions(info.out, "CreationDate:    2023-11-14T22:13:20Z\n")) << info.out;
    EXPECT_TRUE(Mentions(info.out, "Pages:           3\n")) << info.out;
    EXPECT_FALSE(Mentions(Text(lumpda::ExportPdfToMemory(pages_)), "/Title")) << "no title given, none written";
}

// Through a function, as an HTTP response takes it: the same bytes, the
// documents opened as the caller opens them; a function that throws ends
// the PDF with its exception, and an opening that fails ends it with its own.
TEST_F(PdfExport, ThroughAFunctionEachDocumentOpenedTheCallersWay)
{
    std::string handed;
    std::vector<std::string> opened;
    const auto collect = [&](std::span<const uint8_t> piece) { handed.append(piece.begin(), piece.end()); };
    const auto byDescriptor = [&](const std::string& name) {
        opened.push_back(name);
        const int fd = ::open(dir_.File(name).c_str(), O_RDONLY | O_CLOEXEC);
        lumpda::Document document = lumpda::Document::FromDescriptor(fd, name);
        ::close(fd);
        return document;
    };
    const std::vector<std::string> relative = {"page1.pda", "page2.pda", "page3.pda"};
    lumpda::ExportPdfThrough(collect, relative, options_, byDescriptor, "the response");
    EXPECT_EQ(handed, Text(lumpda::ExportPdfToMemory(names_, options_)));
    EXPECT_EQ(opened, relative);

    struct Gone {};
    size_t calls = 0;
    EXPECT_THROW(lumpda::ExportPdfThrough([&](std::span<const uint8_t>) { if (++calls == 2) throw Gone{}; }, names_),
                 Gone);
    EXPECT_EQ(calls, 2u) << "nothing is handed over after the function threw";

    handed.clear();
    try {
        lumpda::ExportPdfThrough(collect, {names_[0], dir_.File("missing.pda")}, options_);
        FAIL() << "a missing document made a PDF";
    } catch (const lumpda::Error& e) {
        EXPECT_EQ(e.status(), ERR_OPEN_FAILED) << e.what();
        EXPECT_TRUE(Mentions(e.what(), "missing.pda")) << e.what();
    }
    EXPECT_FALSE(Mentions(handed, "%%EOF")) << "no whole PDF was handed over";
}

TEST_F(PdfExport, EachDocumentIsOpenedOnce)
{
    std::vector<int> before;
    for (const std::string& name : names_) before.push_back(FileOpens(name));
    lumpda::ExportPdf(dir_.File("once.pdf"), names_, options_);
    ExpectThePages(dir_.File("once.pdf"));
    for (size_t i = 0; i < names_.size(); ++i) EXPECT_EQ(FileOpens(names_[i]) - before[i], 1) << names_[i];
}

TEST_F(PdfExport, AnExistingFileIsKeptUnlessReplaced)
{
    WriteFile(dir_.File("out.pdf"), "mine");
    try {
        lumpda::ExportPdf(dir_.File("out.pdf"), names_);
        FAIL() << "replaced";
    } catch (const lumpda::Error& e) {
        EXPECT_EQ(e.status(), ERR_CREATE_FAILED) << e.what();
    }
    EXPECT_EQ(ReadFile(dir_.File("out.pdf")), "mine");
    lumpda::PdfExportOptions replacing;
    replacing.replace = true;
    lumpda::ExportPdf(dir_.File("out.pdf"), names_, replacing);
    ExpectThePages(dir_.File("out.pdf"));
}

// Pages of noise (the writer passes their bytes through), of growing sizes
// from `firstBytes`, some of fill order 2, whose bytes the writer reverses
// where it reads them; each also written as a document under `dir`.
struct NoisePages {
    std::vector<lumpda::Page> pages;
    std::vector<std::string> names;
};

NoisePages MakeNoisePages(const TempDir& dir, size_t count, size_t firstBytes, size_t growth)
{
    std::mt19937 noise(static_cast<uint32_t>(count));
    NoisePages made;
    for (size_t i = 0; i < count; ++i) {
        lumpda::Page page = G4Page(PatternBitmap(64, 32, static_cast<uint32_t>(i)));
        page.attributes.fillOrder = i % 3 == 1 ? 2 : 1;
        page.data.resize(firstBytes + i * growth);
        for (uint8_t& byte : page.data) byte = static_cast<uint8_t>(noise());
        made.names.push_back(dir.File(std::to_string(i) + ".pda"));
        lumpda::WritePage(made.names.back(), page);
        made.pages.push_back(std::move(page));
    }
    return made;
}

// The trailer's identifier: the first half of the SHA-256 digest of every
// byte up to the end of the last page's image bytes (what follows holds the
// date, which may change, and nothing of the pages); for a few small pages,
// and for pages enough to be hashed on a thread of its own.
TEST(PdfIdentifier, IsTheDigestOfThePagesPart)
{
    struct Case {
        const char* what;
        size_t pages;
        size_t firstBytes;
        size_t growth;
    } const cases[] = {
        {"three small pages", 3, 700, 10},
        {"many large pages", 14, 150 << 10, 37 << 10},
    };
    for (const Case& c : cases) {
        TempDir dir;
        const NoisePages made = MakeNoisePages(dir, c.pages, c.firstBytes, c.growth);
        const lumpda::PdfExportOptions dated{.title = "", .creationTime = 1700000000};
        const std::string pdf = Text(lumpda::ExportPdfToMemory(made.pages, dated));
        EXPECT_TRUE(Text(lumpda::ExportPdfToMemory(made.names, dated)) == pdf) << c.what << ": documents and pages differ";
        WriteFile(dir.File("part"), pdf.substr(0, pdf.rfind("\nendstream")));
        const RunResult digest = RunProgram("sha256sum", {dir.File("part")});
        ASSERT_EQ(digest.exitStatus, 0) << digest.err;
        const std::string id = "<" + digest.out.substr(0, 32) + ">";
        EXPECT_TRUE(Mentions(pdf, "/ID [" + id + " " + id + "]")) << c.what << ": " << pdf.substr(pdf.rfind("trailer"));
    }
}

// A document that cannot be read after pages that started the digest's
// thread: the failure names it, the thread stops, nothing is left.
TEST(PdfIdentifier, AFailureWhileThePagesAreHashedLeavesNothing)
{
    TempDir dir;
    NoisePages made = MakeNoisePages(dir, 8, 300 << 10, 0);
    made.names.insert(made.names.begin() + 6, dir.File("missing.pda"));
    try {
        lumpda::ExportPdf(dir.File("out.pdf"), made.names);
        FAIL() << "a missing document made a PDF";
    } catch (const lumpda::Error& e) {
        EXPECT_EQ(e.status(), ERR_OPEN_FAILED) << e.what();
        EXPECT_TRUE(Mentions(e.what(), "missing.pda")) << e.what();
    }
    EXPECT_EQ(FolderEntries(dir.path()).size(), 8u) << "something was left beside the pages";
}

// Each refusal leaves nothing under the name.
TEST_F(PdfExport, RefusalsLeaveNothing)
{
    struct Case {
        const char* what;
        std::vector<std::string> documents;
        int32_t status;
        const char* says;
    } const cases[] = {
        {"no pages", {}, ERR_INVALID_PARAMETER, "cannot make a PDF of no pages"},
        {"a missing document", {names_[0], dir_.File("missing.pda")}, ERR_OPEN_FAILED, "missing.pda: no such file"},
        {"a document that is no PDA", {names_[0], dir_.File("notes.txt")}, ERR_BAD_FORMAT, "notes.txt: not a PDA"},
    };
    WriteFile(dir_.File("notes.txt"), "not a page");
    for (const Case& c : cases) {
        try {
            lumpda::ExportPdf(dir_.File("out.pdf"), c.documents);
            ADD_FAILURE() << c.what << " taken";
        } catch (const lumpda::Error& e) {
            EXPECT_EQ(e.status(), c.status) << c.what << ": " << e.what();
            EXPECT_TRUE(Mentions(e.what(), c.says)) << c.what << ": " << e.what();
        }
        EXPECT_EQ(FolderEntries(dir_.path()).size(), 4u) << c.what << ": something was left";
    }
    EXPECT_THROW(lumpda::ExportPdfToMemory(std::span<const lumpda::Page>{}), lumpda::Error);
}

} // namespace
