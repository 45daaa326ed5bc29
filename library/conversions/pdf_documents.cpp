#include "pdf_documents.h"

#include <algorithm>


namespace {

// The least room a buffer of page bytes starts with: a fax page fits it whole.
constexpr size_t kDataBufferStart = 256 << 10;

// The document's whole data, read straight into the buffer, which grows
// where the data needs it and keeps its room for the next document.
std::span<uint8_t> ReadDataInto(lumpda::Document& document, std::vector<uint8_t>& buffer)
{
    size_t size = 0;
    for (;;) {
        if (size == buffer.size()) buffer.resize(std::max(kDataBufferStart, 2 * size));
        const size_t room = buffer.size() - size;
        const size_t got = document.Read({buffer.data() + size, room});
        size += got;
        if (got < room) return {buffer.data(), size}; // Read fills the room unless the data ended
    }
}

} // namespace

void WritePdfOfDocuments(const std::vector<std::string>& documents, const PdfDocumentInfo& info, PdfSink& sink,
                         const std::string& outputName, const PdfPageRead& pageRead, const PdfDocumentOpen& open,
                         const lumpda::PageWordsReader& pageWords)
{
    WritePdf(documents.size(), [&](size_t index, std::vector<uint8_t>& buffer) {
        lumpda::Document document = open ? open(documents[index]) : lumpda::Document(documents[index]);
        const PdfPage page{document.attributes(), ReadDataInto(document, buffer)};
        if (pageRead) pageRead(index, page.attributes, page.data);
        return page;
    }, info, sink, outputName, pageWords);
}
