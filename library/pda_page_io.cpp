/*
 * Moves one page between a PDA document and a PageImage through the driver's entry table. Both
 * directions open a PdaDocument, open page 1, pass the attributes through the page's tags and then
 * the data in pieces, and close the page. The overloads for standard input and for a descriptor
 * bind a DescriptorStreams and hand its table to the overload that does the work. The step that
 * failed first is the one returned, and the document's destructor frees the instance on early
 * returns.
 */
#include "pda_page_io.h"

#include <algorithm>

#include "descriptor_streams.h"
#include "driver_table.h"
#include "pda_document.h"
#include "standard_input.h"
#include "stream_probe.h"

namespace {

// Bytes moved per page read or write. Transfers report their count in 16 bits,
// and a multiple of 2048 keeps every written chunk but the last one full.
constexpr int32_t kTransferSize = 16 * 2048;

// The pair is numerator and denominator, and the division drops the remainder: 601/2 gives 300. A
// denominator of 0 or 1 leaves the numerator as it is, which also avoids dividing by zero. On
// failure *value is not touched.
int32_t GetRationalTag(TagList list, int32_t number, int32_t* value)
{
    uint32_t pair[2] = {0, 1};
    int32_t status = TagGetData(TagListFind(list, number), 0, FIELD_RATIONAL, 1, pair);
    if (status == 0) *value = pair[1] > 1 ? static_cast<int32_t>(pair[0] / pair[1]) : static_cast<int32_t>(pair[0]);
    return status;
}

int32_t SetRationalTag(TagList list, int32_t number, int32_t value)
{
    const uint32_t pair[2] = {static_cast<uint32_t>(value), 1};
    return TagSetData(TagListFind(list, number), 0, FIELD_RATIONAL, 1, pair);
}

int32_t ReadAttributes(TagList tags, PageAttributes& a)
{
    int32_t status = 0;
    // After a failure the remaining tags are skipped, so the status returned is that of the first
    // failure; fields read before it keep their new values.
    for (auto [number, field] : {std::pair{TAG_COMPRESSION, &a.compression}, {TAG_IMAGE_WIDTH, &a.width},
                                 {TAG_IMAGE_LENGTH, &a.length}, {TAG_X_POSITION, &a.xPosition},
                                 {TAG_Y_POSITION, &a.yPosition}, {TAG_FILL_ORDER, &a.fillOrder}}) {
        if (status == 0) status = GetLongTag(tags, number, field);
    }
    if (status == 0) status = GetRationalTag(tags, TAG_X_RESOLUTION, &a.xResolution);
    if (status == 0) status = GetRationalTag(tags, TAG_Y_RESOLUTION, &a.yResolution);
    return status;
}

int32_t WriteAttributes(TagList tags, const PageAttributes& a)
{
    int32_t status = 0;
    for (auto [number, value] : {std::pair{TAG_COMPRESSION, a.compression}, {TAG_IMAGE_WIDTH, a.width},
                                 {TAG_IMAGE_LENGTH, a.length}, {TAG_X_POSITION, a.xPosition},
                                 {TAG_Y_POSITION, a.yPosition}, {TAG_FILL_ORDER, a.fillOrder}}) {
        if (status == 0) status = SetLongTag(tags, number, value);
    }
    if (status == 0) status = SetRationalTag(tags, TAG_X_RESOLUTION, a.xResolution);
    if (status == 0) status = SetRationalTag(tags, TAG_Y_RESOLUTION, a.yResolution);
    return status;
}

// Reads page data until a read meets the end-of-data mark (it brings less than asked).
PdaFailure ReadData(PdaDocument& document, PdaPage page, std::vector<uint8_t>& data)
{
    // 70000 bytes arrive as 32768, 32768 and 4464, and the short read ends the loop. When the size
    // is an exact multiple, such as 65536, one more read that brings 0 bytes is needed to end it.
    for (;;) {
        size_t had = data.size();
        data.resize(had + kTransferSize);
        int32_t got = Driver().PageRead(page, data.data() + had, kTransferSize);
        if (got < 0) return {"read the page data", document.LastStatus()};
        data.resize(had + static_cast<size_t>(got));
        if (got < kTransferSize) return {};
    }
}

PdaFailure WriteData(PdaDocument& document, PdaPage page, const std::vector<uint8_t>& data)
{
    for (size_t done = 0; done < data.size();) {
        int32_t count = static_cast<int32_t>(std::min<size_t>(kTransferSize, data.size() - done));
        // A short count is treated as a failure and not retried. Empty data never enters the loop
        // and counts as success.
        if (Driver().PageWrite(page, data.data() + done, count) != count)
            return {"write the page data", document.LastStatus()};
        done += static_cast<size_t>(count);
    }
    return {};
}

} // namespace

PdaFailure ReadPdaPage(const std::string& name, PageImage& image)
{
    if (!NamesStandardInput(name)) return ReadPdaPage(name, image, nullptr);
    const char* problem = nullptr;
    int input = StandardInputCopy(problem);
    if (input < 0) return {"read standard input", ERR_READ_FAILED, problem};
    // Stays bound until the call below has returned, by which time the document that reads through
    // it has been freed.
    DescriptorStreams::Binding bound(input);
    return ReadPdaPage(name, image, &DescriptorStreams::Table());
}

// The data is appended to what image.data already holds, so it must come in empty to end up with
// just this page. After a failure the image may be partly filled.
PdaFailure ReadPdaPage(const std::string& name, PageImage& image, const IOFns* streams)
{
    const LumPdaEntryTable& driver = Driver();
    // Declared before the document so that it is destroyed after it: the instance the probe was
    // installed on is freed while the probe still exists.
    StreamProbe probe;
    PdaDocument document;
    if (PdaFailure failed = document.Open(name, kOpenForReading, &probe, streams)) return failed;
    if (driver.DocPageCount(document.instance()) < 1) return {"find a page in the document", ERR_NO_SUCH_PAGE};
    PdaPage page = nullptr;
    if (int32_t status = driver.PageOpen(document.instance(), &page, 1, PDA_PAGE_READ); status != 0)
        return {"open its page", status};
    if (int32_t status = ReadAttributes(driver.PageTags(page), image.attributes); status != 0) {
        driver.PageClose(page);
        return {"read the page's attributes", status};
    }
    // Counting starts after the attributes are read, just before the page data is fetched.
    probe.StartCounting();
    PdaFailure failed = ReadData(document, page, image.data);
    image.chunkCount = probe.ChunksPassed(static_cast<int64_t>(image.data.size()));
    // The page is closed even when reading failed; the read failure is then reported ahead of the
    // status of the close.
    int32_t closed = driver.PageClose(page);
    if (failed) return failed;
    if (closed != 0) return {"close its page", closed};
    return {};
}

PdaFailure WritePdaPage(int fd, const PageImage& image)
{
    DescriptorStreams::Binding bound(fd);
    // Open needs a name to put in the document's name tag; the bytes themselves go through the
    // stream table.
    return WritePdaPage("output", image, &DescriptorStreams::Table());
}

PdaFailure WritePdaPage(const std::string& name, const PageImage& image, const IOFns* streams)
{
    const LumPdaEntryTable& driver = Driver();
    PdaDocument document;
    if (PdaFailure failed = document.Open(name, kCreateForWriting, nullptr, streams)) return failed;
    PdaPage page = nullptr;
    if (int32_t status = driver.PageOpen(document.instance(), &page, 1, PDA_PAGE_WRITE); status != 0)
        return {"open its page for writing", status};
    if (int32_t status = WriteAttributes(driver.PageTags(page), image.attributes); status != 0) {
        driver.PageClose(page);
        return {"set the page's attributes", status};
    }
    PdaFailure failed = WriteData(document, page, image.data);
    int32_t closed = driver.PageClose(page); // ends the data and writes the final page header record
    if (failed) return failed;
    if (closed != 0) return {"finish the page", closed};
    // Freed here by hand because the destructor drops the status of the close. The destructor then
    // finds no instance and does nothing.
    if (int32_t status = document.Free(); status != 0) return {"finish the document", status};
    return {};
}
