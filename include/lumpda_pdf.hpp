// lumpda_pdf.hpp: PDF documents of PDA pages, one PDF page a PDA page, each
// page's compressed bytes embedded as they are (CCITT Group 4 and 1-D Group
// 3 as CCITTFax images, uncompressed rows as 1-bit images), never decoded
// and coded again. A page measures its image at the page's exact resolution.
//
// The PDF is written front to back as the pages come: pages named as
// documents are read one at a time, so a PDF of any number of pages needs
// the memory of one page and a few bytes for each. The same pages give the
// same bytes: the file identifier is a digest of the pages, and the
// creation date is the one given, else SOURCE_DATE_EPOCH's where that is
// set (seconds since 1970), else the time of writing.
//
//   lumpda::ExportPdf("letter.pdf", {"page1.pda", "page2.pda"}, {.title = "Letter"});
//
// Link with liblumpdaxx_conversions (CMake: lumpda::conversions).
#pragma once

#include "lumpda.hpp" // first: it says so when the standard is older than C++20

#if __cplusplus >= 202002L

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace lumpda {

// A rectangle of a page in pixels from its top left corner: left and top are
// its first column and row, right and bottom one past its last ones.
struct PixelBox {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;

    int32_t width() const noexcept { return right - left; }
    int32_t height() const noexcept { return bottom - top; }
    bool operator==(const PixelBox&) const = default;
};

// A word of a page's text layer: its text (UTF-8, no spaces) and the box
// of its ink.
struct TextLayerWord {
    std::string text;
    PixelBox box;
};

// A line of a page's text layer, its words left to right as read.
struct TextLayerLine {
    PixelBox box;
    std::vector<TextLayerWord> words;
};

// The words printed on a page, its lines in reading order, read from the
// page's attributes and compressed bytes (as a PDA page holds them): what a
// PDF lays over the page's image as invisible text, so that the words can
// be searched, extracted and copied. Nothing of the page's image changes.
// Pages without text give no lines. A failure it throws fails the PDF.
using PageWordsReader = std::function<std::vector<TextLayerLine>(const PageAttributes& attributes,
                                                                 std::span<const uint8_t> data)>;

struct PdfExportOptions {
    // Replace a file that exists under the name, as WriteOptions::replace.
    bool replace = false;
    // The document information's title (UTF-8); "" for none.
    std::string title;
    // The creation date, in seconds since 1970 (UTC); none: SOURCE_DATE_EPOCH
    // where it is set, else now.
    std::optional<int64_t> creationTime;
    // Each page's words as invisible text over its image (see
    // PageWordsReader; lumpda::RecognitionText gives one); none: the pages
    // are images alone.
    PageWordsReader pageWords = {};
};

// Writes a PDF of the PDA documents (named as Document takes them), one page
// each, in order, to a local path or file:// name, which appears only whole,
// as ExportTiff's does. Each document is opened once, as its page comes, so
// one that cannot be read ends the PDF there. Throws Error:
// ERR_INVALID_PARAMETER for no pages, a page a PDF image cannot carry
// (naming it) and a SOURCE_DATE_EPOCH that is no date; ERR_CREATE_FAILED for
// an existing file; ERR_WRITE_FAILED for a failed write; a document's own failure.
LUMPDAXX_API void ExportPdf(const std::string& name, const std::vector<std::string>& documents,
                            const PdfExportOptions& options = {});
// The same PDF, made in memory.
LUMPDAXX_API std::vector<uint8_t> ExportPdfToMemory(const std::vector<std::string>& documents,
                                                    const PdfExportOptions& options = {});
// The same PDF written through a descriptor the caller holds (an Output's, a
// pipe), from where it stands; the descriptor stays open. `displayName`
// names it in errors; the options' `replace` has no meaning here.
LUMPDAXX_API void ExportPdfTo(int fd, const std::vector<std::string>& documents, const PdfExportOptions& options = {},
                              const std::string& displayName = "output");

// Where ExportPdfThrough sends the PDF: its bytes a piece at a time, in
// order, each lasting until the call returns (an HTTP response, a socket).
// It may throw, which ends the PDF there.
using PdfBytesWrite = std::function<void(std::span<const uint8_t> bytes)>;
// How a document of the list is opened (say, relative to a folder the
// caller holds); by its name when none is given.
using PdfDocumentOpener = std::function<Document(const std::string& name)>;
// The same PDF handed to `write` as it is made, its documents opened by
// `open`. `displayName` names the output in errors.
LUMPDAXX_API void ExportPdfThrough(const PdfBytesWrite& write, const std::vector<std::string>& documents,
                                   const PdfExportOptions& options = {}, const PdfDocumentOpener& open = {},
                                   const std::string& displayName = "output");

// The same three for pages the caller holds in memory.
LUMPDAXX_API void ExportPdf(const std::string& name, std::span<const Page> pages, const PdfExportOptions& options = {});
LUMPDAXX_API std::vector<uint8_t> ExportPdfToMemory(std::span<const Page> pages, const PdfExportOptions& options = {});
LUMPDAXX_API void ExportPdfTo(int fd, std::span<const Page> pages, const PdfExportOptions& options = {},
                              const std::string& displayName = "output");

} // namespace lumpda

#endif // C++20
