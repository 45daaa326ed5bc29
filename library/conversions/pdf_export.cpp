// ExportPdf and its kin: PDFs of documents by name or of pages in memory, to
// a file made whole, to memory or through a descriptor.
#include <cstring>

#include "lumpda_pdf.hpp"
#include "lumpda_status.h"
#include "pdf_documents.h"
#include "pdf_sinks.h"

namespace lumpda {

namespace {

PdfDocumentInfo InfoOf(const PdfExportOptions& options) { return {options.title, options.creationTime}; }

void RefuseNoPages(size_t count, const std::string& shown)
{
    if (count == 0) throw Error(ERR_INVALID_PARAMETER, shown, "cannot make a PDF of no pages", "a PDF holds one or more");
}

// A PDF of pages in memory: each page's bytes copied into the buffer the
// writer lends as it comes to the page, since the writer may change them.
void WritePages(std::span<const Page> pages, const PdfExportOptions& options, PdfSink& sink, const std::string& shown)
{
    RefuseNoPages(pages.size(), shown);
    WritePdf(pages.size(), [&](size_t index, std::vector<uint8_t>& buffer) {
        buffer.assign(pages[index].data.begin(), pages[index].data.end());
        return PdfPage{pages[index].attributes, buffer};
    }, InfoOf(options), sink, shown, options.pageWords);
}

void WriteDocuments(const std::vector<std::string>& documents, const PdfExportOptions& options, PdfSink& sink,
                    const std::string& shown)
{
    RefuseNoPages(documents.size(), shown);
    WritePdfOfDocuments(documents, InfoOf(options), sink, shown, {}, {}, options.pageWords);
}

// Hands each piece to the caller's function.
class FunctionSink : public PdfSink {
public:
    explicit FunctionSink(const PdfBytesWrite& write) : write_(write) {}
    void Write(std::span<const uint8_t> first, std::span<const uint8_t> second) override
    {
        if (!first.empty()) write_(first);
        if (!second.empty()) write_(second);
    }

private:
    const PdfBytesWrite& write_;
};

// Through an Output, which takes the name once the PDF is whole.
template <typename Pages, typename Write>
void ExportToFile(const std::string& name, const Pages& pages, const PdfExportOptions& options, Write write)
{
    const std::string shown = DisplayName(name);
    RefuseNoPages(pages.size(), shown);
    Output output(name, {.replace = options.replace});
    DescriptorSink sink(output.descriptor(), shown);
    write(pages, options, sink, shown);
    output.Commit();
}

} // namespace

void ExportPdf(const std::string& name, const std::vector<std::string>& documents, const PdfExportOptions& options)
{
    ExportToFile(name, documents, options, WriteDocuments);
}

std::vector<uint8_t> ExportPdfToMemory(const std::vector<std::string>& documents, const PdfExportOptions& options)
{
    std::vector<uint8_t> bytes;
    MemorySink sink(bytes);
    WriteDocuments(documents, options, sink, "memory");
    return bytes;
}

void ExportPdfTo(int fd, const std::vector<std::string>& documents, const PdfExportOptions& options,
                 const std::string& displayName)
{
    DescriptorSink sink(fd, displayName);
    WriteDocuments(documents, options, sink, displayName);
}

void ExportPdfThrough(const PdfBytesWrite& write, const std::vector<std::string>& documents,
                      const PdfExportOptions& options, const PdfDocumentOpener& open, const std::string& displayName)
{
    RefuseNoPages(documents.size(), displayName);
    FunctionSink sink(write);
    WritePdfOfDocuments(documents, InfoOf(options), sink, displayName, {}, open);
}

void ExportPdf(const std::string& name, std::span<const Page> pages, const PdfExportOptions& options)
{
    ExportToFile(name, pages, options, WritePages);
}

std::vector<uint8_t> ExportPdfToMemory(std::span<const Page> pages, const PdfExportOptions& options)
{
    std::vector<uint8_t> bytes;
    MemorySink sink(bytes);
    WritePages(pages, options, sink, "memory");
    return bytes;
}

void ExportPdfTo(int fd, std::span<const Page> pages, const PdfExportOptions& options, const std::string& displayName)
{
    DescriptorSink sink(fd, displayName);
    WritePages(pages, options, sink, displayName);
}

} // namespace lumpda
