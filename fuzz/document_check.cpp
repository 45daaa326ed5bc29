/*
 * Runs one fuzz input through the driver's C interface, with the document held by in-memory
 * streams under a fixed name. The input is split into read sizes and document bytes; the page is
 * read with the chosen sizes, then again with one large size, and the two results are compared. A
 * broken rule comes back as a non-empty Finding, while a refusal with a negative status and
 * nothing left behind counts as correct. The memory streams are shared between runs, so they are
 * cleared before a document is put in.
 */
#include "document_check.h"

#include <algorithm>
#include <vector>

#include "lumpda.h"
#include "memory_streams.h"
#include "page_tag_values.h"

namespace {

using MemoryStreams::Bytes;

constexpr char kDocumentName[] = "input.pda";
constexpr int32_t kReadSizes[] = {0, 1, 2, 3, 4, 5, 7, 100, 1000, 2047, 2048, 2049, 4096, 9999, 10000, 65536};
constexpr int32_t kWholeRead = 1 << 20;

// The bytes of a page read to its end and how the reading ended.
struct PageContent {
    Bytes bytes;
    // Holds the driver's negative status after a failed read, 0 when the read failed but no status
    // was set, or 1 when a read claimed more bytes than asked.
    int32_t endStatus = 0;
    bool endless = false;
};

// Reads with the given sizes in turn until a read returns -1. Each read of
// one byte or more consumes at least one byte of the document or meets its
// end, so many more rounds of reads than the document has bytes mean that the
// reading never ends. (At least one of the sizes is not 0.)
PageContent ReadToEnd(PdaInstance instance, PdaPage page, const std::vector<int32_t>& sizes, size_t documentSize)
{
    PageContent content;
    // Must be at least as large as any size asked for; kWholeRead is the largest one in use.
    Bytes buffer(kWholeRead);
    // A 100-byte document read with four sizes gets a limit of (200 + 8) * 4 = 832. Multiplying by
    // the number of sizes allows for rounds in which three of the four are 0 and the last takes a
    // single byte.
    const size_t readLimit = (2 * documentSize + 8) * sizes.size();
    for (size_t call = 0;; ++call) {
        if (call > readLimit) {
            content.endless = true;
            return content;
        }
        int32_t asked = sizes[call % sizes.size()];
        int32_t moved = LumPdaPageRead(page, buffer.data(), asked);
        // A count of 0 does not end the loop, since 0 is among the sizes that may be asked for.
        if (moved < 0) {
            content.endStatus = LumPdaError(instance);
            return content;
        }
        // Tested before the copy below, so that a count beyond what was asked is never used as a
        // range of the buffer.
        if (moved > asked) {
            content.endStatus = 1; // reported as a finding by the caller
            return content;
        }
        content.bytes.insert(content.bytes.end(), buffer.begin(), buffer.begin() + moved);
    }
}

Finding CheckPageContent(const PageContent& content, size_t documentSize)
{
    if (content.endless) return "page reads never end";
    if (content.endStatus > 0) return "a read delivered more bytes than asked";
    if (content.endStatus == 0) return "a read failed with no status";
    if (content.bytes.size() > documentSize) return "page reads delivered more bytes than the document holds";
    return {};
}

Finding CheckAttributes(TagList tags)
{
    PageTagValues attributes;
    if (!ReadPageAttributes(tags, &attributes)) return "a page tag cannot be read";
    // Whole dpi values from 12, which is 1200 / 100, up to 1200.
    auto plausible = [](const Rational& r) { return r.denominator == 1 && r.numerator >= 12 && r.numerator <= 1200; };
    if (attributes.compression != 1 && attributes.compression != 3 && attributes.compression != 4)
        return "page opened with compression " + std::to_string(attributes.compression);
    if (!plausible(attributes.xResolution) || !(attributes.xResolution == attributes.yResolution))
        return "page opened with resolution " + Describe(attributes);
    if (attributes.width < 0 || attributes.length < 0 || attributes.xPosition < 0 || attributes.yPosition < 0)
        return "page opened with " + Describe(attributes);
    return {};
}

Finding ReadPage(PdaInstance instance, const std::vector<int32_t>& sizes, size_t documentSize)
{
    PdaPage page = nullptr;
    int32_t status = LumPdaPageOpen(instance, &page, 1, PDA_PAGE_READ);
    if (status > 0) return StatusFinding("page open returned a positive status", status);
    // A refused page is a valid result and gives an empty Finding, provided the page pointer is
    // still null.
    if (status < 0) return page ? "a failed page open handed out a page" : Finding{};
    if (Finding f = CheckAttributes(LumPdaPageTags(page)); !f.empty()) return f;

    PageContent pieces = ReadToEnd(instance, page, sizes, documentSize);
    Finding finding = CheckPageContent(pieces, documentSize);
    if (finding.empty()) {
        // Takes the page back to its start, so that the second reading covers the same bytes as
        // the first.
        LumPdaPageReset(page);
        PageContent whole = ReadToEnd(instance, page, {kWholeRead}, documentSize);
        finding = CheckPageContent(whole, documentSize);
        // Only readings that both met the end of the data are compared. One stopped by another
        // status may have delivered a different amount before it, depending on the sizes.
        bool bothComplete = pieces.endStatus == ERR_END_OF_DATA && whole.endStatus == ERR_END_OF_DATA;
        if (finding.empty() && bothComplete && pieces.bytes != whole.bytes)
            finding = "the page's bytes depend on the read sizes";
    }
    status = LumPdaPageClose(page);
    // An earlier finding is kept, so a failed close does not hide the cause that came first.
    if (finding.empty() && status != 0) finding = StatusFinding("closing an untouched page failed", status);
    return finding;
}

Finding OpenAndRead(PdaInstance instance, const std::vector<int32_t>& sizes, size_t documentSize)
{
    TagList documentTags = LumPdaDocTags(instance);
    TagSetData(TagListFind(documentTags, TAG_DOC_NAME), 0, FIELD_ASCII, sizeof kDocumentName, kDocumentName);
    // The name, the open mode and the stream table must all be set before LumPdaDocOpen, which
    // works from them.
    TagSetLong(TagListFind(documentTags, TAG_OPEN_MODE), IO_OPEN_READ);
    if (int32_t status = LumPdaSetIOFns(instance, &MemoryStreams::Table()); status != 0)
        return StatusFinding("the memory stream table was refused", status);

    int32_t status = LumPdaDocOpen(instance);
    if (status > 0) return StatusFinding("document open returned a positive status", status);
    if (status < 0) return MemoryStreams::OpenCount() ? "a failed document open left its stream open" : "";
    Finding finding;
    // With any other page count nothing is read, and only the close is checked.
    if (LumPdaDocPageCount(instance) == 1) finding = ReadPage(instance, sizes, documentSize);
    status = LumPdaDocClose(instance);
    if (finding.empty() && status != 0) finding = StatusFinding("closing a document that was only read failed", status);
    return finding;
}

} // namespace

Finding CheckDocument(const uint8_t* data, size_t size)
{
    if (size < kDocumentCheckPrefix) return {};
    std::vector<int32_t> sizes;
    for (size_t i = 0; i < kDocumentCheckPrefix; ++i)
        sizes.push_back(kReadSizes[data[i] % (sizeof kReadSizes / sizeof kReadSizes[0])]);
    // Prefix bytes 0, 16, 32 and 48 all pick size 0, and such reads would go on without progress.
    // The sizes then become 1048576, 0, 0, 0, which meets ReadToEnd's need for one that is not 0.
    if (std::all_of(sizes.begin(), sizes.end(), [](int32_t s) { return s == 0; })) sizes[0] = kWholeRead;
    const Bytes document(data + kDocumentCheckPrefix, data + size);

    MemoryStreams::Clear();
    MemoryStreams::Put(kDocumentName, document);
    PdaInstance instance = nullptr;
    if (int32_t status = LumPdaNew(&instance); status != 0) return StatusFinding("instance creation failed", status);
    Finding finding = OpenAndRead(instance, sizes, document.size());
    LumPdaFree(instance);

    // Counted after LumPdaFree, so a stream that is closed only when the instance is freed does
    // not count as left open.
    if (finding.empty() && MemoryStreams::OpenCount() != 0) finding = "a stream was left open";
    if (finding.empty() && MemoryStreams::Get(kDocumentName) != document) finding = "reading changed the document";
    MemoryStreams::Clear();
    return finding;
}
