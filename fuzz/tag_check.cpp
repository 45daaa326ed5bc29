/*
 * Decodes fuzz input into a page, writes it through in-memory streams, reads it back and compares
 * the result with a prediction. The prediction is made independently of the driver:
 * AskedAttributes overlays the chosen values on the defaults, StoredForm reduces them to what the
 * record can hold, and ExpectedFileSize computes the file's length from the write pieces. The
 * first mismatch becomes the finding. The streams are shared state, so CheckPageTags clears them
 * around each run.
 */
#include "tag_check.h"

#include <algorithm>
#include <cstring>

#include "lumpda.h"
#include "memory_streams.h"
#include "page_tag_values.h"
#include "round_trip.h"

namespace {

constexpr char kDocumentName[] = "page.pda";
// The sizes around 2048 exercise writes just below, at and just above one full chunk.
constexpr int32_t kWriteSizes[] = {1, 7, 100, 2047, 2048, 2049, 5000, 1 << 20};
constexpr size_t kHeaderRecordSize = 26;
constexpr size_t kChunkLengthSize = 4;
constexpr size_t kLargestChunk = 2048;
constexpr size_t kEndMarksSize = 2;

// Takes little-endian values from the front of the input; missing bytes are 0.
class InputReader {
public:
    InputReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    // The width must not exceed 4, as the value has 32 bits. The offset moves on even past the
    // end, so short input still gives a complete set of values.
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

PageSpec ParseInput(const uint8_t* data, size_t size)
{
    InputReader reader(data, size);
    PageSpec input;
    input.which = reader.Take(1);
    // The modulo maps any byte to one of the eight sizes: 9 selects index 1, which is 7 bytes.
    input.writeSize = kWriteSizes[reader.Take(1) % (sizeof kWriteSizes / sizeof kWriteSizes[0])];
    PageTagValues& a = input.attributes;
    for (int32_t* field : {&a.compression, &a.xPosition, &a.yPosition, &a.width, &a.length})
        *field = static_cast<int32_t>(reader.Take(4));
    a.fillOrder = static_cast<int32_t>(reader.Take(2));
    for (Rational* field : {&a.xResolution, &a.yResolution}) {
        field->numerator = reader.Take(4);
        field->denominator = reader.Take(4);
    }
    input.data = reader.Rest();
    // One more than the data, so the size is positive even for an empty page and a single read
    // could take everything.
    input.readSize = static_cast<int32_t>(input.data.size() + 1);
    return input;
}

// The attributes as the host asked for them: the set ones over the defaults.
PageTagValues AskedAttributes(const PageSpec& input)
{
    // The bit numbers below must agree with the table order in SetPageAttributes, or the
    // prediction would describe other attributes than those set.
    PageTagValues asked;
    const PageTagValues& given = input.attributes;
    auto take = [&](int bit, auto field) {
        if (input.which & (1u << bit)) asked.*field = given.*field;
    };
    take(0, &PageTagValues::compression);
    take(1, &PageTagValues::xPosition);
    take(2, &PageTagValues::yPosition);
    take(3, &PageTagValues::width);
    take(4, &PageTagValues::length);
    take(5, &PageTagValues::fillOrder);
    take(6, &PageTagValues::xResolution);
    take(7, &PageTagValues::yResolution);
    return asked;
}

// A resolution the record cannot carry: its divisor of 1200 must be 1 to 99.
bool StorableResolution(const Rational& resolution)
{
    if (resolution.denominator == 0) return false;
    // Truncates as StoredForm does. 13 dots per inch gives divisor 92 and passes; 12 would need
    // 100, and 1201 would give 0.
    uint32_t dotsPerInch = resolution.numerator / resolution.denominator;
    return dotsPerInch > kPdaResolutionUnits / 100 && dotsPerInch <= kPdaResolutionUnits;
}

// Each write is split into chunks of its own, never joined with the next. 5000 bytes in writes of
// 2049 make pieces of 2049, 2049 and 902, hence 2 + 2 + 1 chunks and 28 + 5 * 4 + 5000 = 5048
// bytes.
size_t ExpectedFileSize(const PageSpec& input)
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

Finding WriteThenRead(const PageSpec& page)
{
    const HostView written = WritePage(MemoryStreams::Table(), kDocumentName, page);
    // Only page close may refuse, since arbitrary attributes can be impossible to store; the data
    // is written by then, so the checks below still apply.
    if (!written.Succeeded() && written.failedStep != "page close")
        return StatusFinding(("writing the page failed at " + written.failedStep).c_str(), written.firstFailure);
    // Counted before the read half starts, so that a stream left open is blamed on the right half.
    if (MemoryStreams::OpenCount() != 0) return "writing left a stream open";

    const size_t fileSize = MemoryStreams::Get(kDocumentName).size();
    if (fileSize != ExpectedFileSize(page))
        return "the written file holds " + std::to_string(fileSize) + " bytes instead of " +
               std::to_string(ExpectedFileSize(page));
    const PageTagValues asked = AskedAttributes(page);
    // Must come before StoredForm, which divides by the denominator and by the divisor; past this
    // point neither is 0 when close succeeded.
    if (written.Succeeded() && !StorableResolution(asked.xResolution))
        return "page close accepted the resolution of " + Describe(asked);
    // What close refuses leaves the record as page open wrote it.
    const PageTagValues expected = written.Succeeded() ? StoredForm(asked) : PageTagValues{};

    const HostView read = ReadPage(MemoryStreams::Table(), kDocumentName, page.readSize);
    if (!read.Succeeded())
        return StatusFinding(("reading the written page failed at " + read.failedStep).c_str(), read.firstFailure);
    // Resolutions are compared as pairs, not as quotients, so 600/2 matches only because
    // StoredForm has already turned it into 300/1.
    if (!(read.attributes == expected))
        return "the page reads back as " + Describe(read.attributes) + " instead of " + Describe(expected);
    if (read.data != page.data) return "the page data read back differ";
    if (MemoryStreams::OpenCount() != 0) return "reading left a stream open";
    return {};
}

} // namespace

// Clearing first keeps files and streams of an earlier run out of the open count, and clearing
// afterwards leaves nothing behind, even when there is a finding.
Finding CheckPageTags(const uint8_t* data, size_t size)
{
    MemoryStreams::Clear();
    Finding finding = WriteThenRead(ParseInput(data, size));
    MemoryStreams::Clear();
    return finding;
}
