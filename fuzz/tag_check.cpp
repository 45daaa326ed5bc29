#include "tag_check.h"

#include <algorithm>
#include <cstring>

#include "lumpda.h"
#include "memory_streams.h"
#include "page_attributes.h"

namespace {

using MemoryStreams::Bytes;

constexpr char kDocumentName[] = "page.pda";
constexpr int32_t kWriteSizes[] = {1, 7, 100, 2047, 2048, 2049, 5000, 1 << 20};
constexpr size_t kHeaderRecordSize = 26;
constexpr size_t kChunkLengthSize = 4;
constexpr size_t kLargestChunk = 2048;
constexpr size_t kEndMarksSize = 2;
constexpr uint32_t kResolutionUnits = 1200; // the record counts in 1/1200 inch

// Takes little-endian values from the front of the input; missing bytes are 0.
class InputReader {
public:
    InputReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    uint32_t Take(size_t width)
    {
        uint32_t value = 0;
        for (size_t i = 0; i < width; ++i, ++offset_)
            if (offset_ < size_) value |= static_cast<uint32_t>(data_[offset_]) << (8 * i);
        return value;
    }
    Bytes Rest() const { return offset_ < size_ ? Bytes(data_ + offset_, data_ + size_) : Bytes(); }

private:
    const uint8_t* data_;
    size_t size_;
    size_t offset_ = 0;
};

struct PageInput {
    uint32_t which = 0;
    int32_t writeSize = 0;
    PageAttributes attributes;
    Bytes data;
};

PageInput ParseInput(const uint8_t* data, size_t size)
{
    InputReader reader(data, size);
    PageInput input;
    input.which = reader.Take(1);
    input.writeSize = kWriteSizes[reader.Take(1) % (sizeof kWriteSizes / sizeof kWriteSizes[0])];
    PageAttributes& a = input.attributes;
    for (int32_t* field : {&a.compression, &a.xPosition, &a.yPosition, &a.width, &a.length})
        *field = static_cast<int32_t>(reader.Take(4));
    a.fillOrder = static_cast<int32_t>(reader.Take(2));
    for (Rational* field : {&a.xResolution, &a.yResolution}) {
        field->numerator = reader.Take(4);
        field->denominator = reader.Take(4);
    }
    input.data = reader.Rest();
    return input;
}

// The attributes as the host asked for them: the set ones over the defaults.
PageAttributes AskedAttributes(const PageInput& input)
{
    PageAttributes asked;
    const PageAttributes& given = input.attributes;
    auto take = [&](int bit, auto field) {
        if (input.which & (1u << bit)) asked.*field = given.*field;
    };
    take(0, &PageAttributes::compression);
    take(1, &PageAttributes::xPosition);
    take(2, &PageAttributes::yPosition);
    take(3, &PageAttributes::width);
    take(4, &PageAttributes::length);
    take(5, &PageAttributes::fillOrder);
    take(6, &PageAttributes::xResolution);
    take(7, &PageAttributes::yResolution);
    return asked;
}

// A resolution the record cannot carry: its divisor of 1200 must be 1 to 99.
bool StorableResolution(const Rational& resolution)
{
    if (resolution.denominator == 0) return false;
    uint32_t dotsPerInch = resolution.numerator / resolution.denominator;
    return dotsPerInch > kResolutionUnits / 100 && dotsPerInch <= kResolutionUnits;
}

// What a page with the asked attributes reads back as, once close accepted
// them: one resolution is stored, as its divisor of 1200, and the fill order
// as one digit for "1" or "anything else".
PageAttributes StoredForm(const PageAttributes& asked)
{
    PageAttributes stored = asked;
    uint32_t resolution = asked.xResolution.numerator / asked.xResolution.denominator;
    uint32_t readBack = kResolutionUnits / (kResolutionUnits / resolution);
    stored.xResolution = stored.yResolution = Rational{readBack, 1};
    stored.fillOrder = (asked.fillOrder & 0xFF) == 1 ? 1 : 2;
    return stored;
}

size_t ExpectedFileSize(const PageInput& input)
{
    size_t size = kHeaderRecordSize + kEndMarksSize;
    for (size_t left = input.data.size(); left > 0;) {
        size_t piece = std::min(left, static_cast<size_t>(input.writeSize));
        size_t chunks = (piece + kLargestChunk - 1) / kLargestChunk;
        size += chunks * kChunkLengthSize + piece;
        left -= piece;
    }
    return size;
}

PdaInstance NewInstance()
{
    PdaInstance instance = nullptr;
    if (LumPdaNew(&instance) != 0) return nullptr;
    TagList tags = LumPdaDocTags(instance);
    TagSetData(TagListFind(tags, TAG_DOC_NAME), 0, FIELD_ASCII, sizeof kDocumentName, kDocumentName);
    if (LumPdaSetIOFns(instance, &MemoryStreams::Table()) != 0) {
        LumPdaFree(instance);
        return nullptr;
    }
    return instance;
}

// Writes the page; the result is close's status, or a finding.
Finding WritePage(PdaInstance instance, const PageInput& input, int32_t* closeStatus)
{
    if (int32_t status = LumPdaDocOpen(instance); status != 0) return StatusFinding("creating the document failed", status);
    PdaPage page = nullptr;
    if (int32_t status = LumPdaPageOpen(instance, &page, 1, PDA_PAGE_WRITE); status != 0)
        return StatusFinding("opening a page for writing failed", status);
    SetPageAttributes(LumPdaPageTags(page), input.attributes, input.which);
    for (size_t done = 0; done < input.data.size();) {
        int32_t piece = static_cast<int32_t>(std::min(input.data.size() - done, static_cast<size_t>(input.writeSize)));
        int32_t moved = LumPdaPageWrite(page, input.data.data() + done, piece);
        if (moved != piece) {
            LumPdaPageClose(page);
            return StatusFinding(("a page write of " + std::to_string(piece) + " bytes moved " +
                                  std::to_string(moved)).c_str(), LumPdaError(instance));
        }
        done += static_cast<size_t>(piece);
    }
    *closeStatus = LumPdaPageClose(page);
    if (*closeStatus > 0) return StatusFinding("page close returned a positive status", *closeStatus);
    if (int32_t status = LumPdaDocClose(instance); status != 0 && status != *closeStatus)
        return StatusFinding("closing the written document failed", status);
    return {};
}

Finding ReadPageBack(PdaInstance instance, const PageAttributes& expected, const Bytes& data)
{
    if (int32_t status = LumPdaDocOpen(instance); status != 0) return StatusFinding("the written document does not open", status);
    PdaPage page = nullptr;
    if (int32_t status = LumPdaPageOpen(instance, &page, 1, PDA_PAGE_READ); status != 0)
        return StatusFinding("the written page does not open", status);
    PageAttributes found;
    Finding finding;
    if (!ReadPageAttributes(LumPdaPageTags(page), &found)) finding = "a tag of the written page cannot be read";
    else if (!(found == expected))
        finding = "the page reads back as " + Describe(found) + " instead of " + Describe(expected);
    Bytes readBack(data.size() + 1);
    int32_t moved = LumPdaPageRead(page, readBack.data(), static_cast<int32_t>(readBack.size()));
    readBack.resize(static_cast<size_t>(std::max(moved, 0)));
    if (finding.empty() && readBack != data) finding = "the page data read back differ";
    LumPdaPageClose(page);
    LumPdaDocClose(instance);
    return finding;
}

Finding WriteThenRead(const PageInput& input)
{
    PdaInstance writer = NewInstance();
    if (!writer) return "instance creation failed";
    int32_t closeStatus = 0;
    Finding finding = WritePage(writer, input, &closeStatus);
    LumPdaFree(writer);
    if (!finding.empty()) return finding;
    if (MemoryStreams::OpenCount() != 0) return "writing left a stream open";

    const size_t fileSize = MemoryStreams::Get(kDocumentName).size();
    if (fileSize != ExpectedFileSize(input))
        return "the written file holds " + std::to_string(fileSize) + " bytes instead of " +
               std::to_string(ExpectedFileSize(input));
    const PageAttributes asked = AskedAttributes(input);
    if (closeStatus == 0 && !StorableResolution(asked.xResolution))
        return "page close accepted the resolution of " + Describe(asked);
    const PageAttributes expected = closeStatus == 0 ? StoredForm(asked) : PageAttributes{};

    PdaInstance reader = NewInstance();
    if (!reader) return "instance creation failed";
    finding = ReadPageBack(reader, expected, input.data);
    LumPdaFree(reader);
    if (finding.empty() && MemoryStreams::OpenCount() != 0) finding = "reading left a stream open";
    return finding;
}

} // namespace

Finding CheckPageTags(const uint8_t* data, size_t size)
{
    MemoryStreams::Clear();
    Finding finding = WriteThenRead(ParseInput(data, size));
    MemoryStreams::Clear();
    return finding;
}
