/*
 * Drives the library through its public calls to write or read one document, so a test makes one
 * call and gets one status. WriteDocument and ReadDocument each make an Instance on the given
 * table, open the document and its page 1, pass attributes through the page's tags and the data
 * through the page, then close the page before the document. The tag helpers look a tag up by
 * number on each call and drop the library's status. The Instance is freed on every return path,
 * early ones included.
 */
#include "pda_host.h"

#include <algorithm>

namespace PdaHost {

IOFns DefaultTable()
{
    IOFns table{};
    PdaInstance instance = nullptr;
    if (LumPdaNew(&instance) == 0) {
        LumPdaGetIOFns(instance, &table);
        LumPdaFree(instance);
    }
    return table;
}

Instance::Instance(const IOFns& table, const std::string& name)
{
    if (LumPdaNew(&instance_) != 0) return;
    LumPdaSetIOFns(instance_, &table);
    // The count includes the terminating zero, which name.size() leaves out.
    TagSetData(TagListFind(LumPdaDocTags(instance_), TAG_DOC_NAME), 0, FIELD_ASCII,
               static_cast<int32_t>(name.size() + 1), name.c_str());
}

Instance::~Instance()
{
    if (instance_) LumPdaFree(instance_);
}

void Instance::SetLong(int32_t tag, int32_t value) const
{
    TagList tags = LumPdaDocTags(instance_);
    // The tag may not be on the list yet, and TagSetLong on a null tag only fails. The lookup
    // below then finds the one just added.
    if (!TagListFind(tags, tag)) TagListAdd(tags, TagCreate(tag, FIELD_LONG, 0));
    TagSetLong(TagListFind(tags, tag), value);
}

int32_t PageLong(PdaPage page, int32_t tag)
{
    // Returned as it is when TagGetLong stores nothing, as for a missing tag.
    int32_t value = -1;
    TagGetLong(TagListFind(LumPdaPageTags(page), tag), &value);
    return value;
}

void SetPageLong(PdaPage page, int32_t tag, int32_t value) { TagSetLong(TagListFind(LumPdaPageTags(page), tag), value); }

void SetPageRational(PdaPage page, int32_t tag, uint32_t numerator, uint32_t denominator)
{
    const uint32_t pair[2] = {numerator, denominator};
    TagSetData(TagListFind(LumPdaPageTags(page), tag), 0, FIELD_RATIONAL, 1, pair);
}

// The denominator is dropped, so 600/2 comes back as 600, not 300. SetAttributes writes a
// denominator of 1, which makes the numerator the whole value.
uint32_t PageRationalNumerator(PdaPage page, int32_t tag)
{
    uint32_t pair[2] = {0, 0};
    TagGetData(TagListFind(LumPdaPageTags(page), tag), 0, FIELD_RATIONAL, 1, pair);
    return pair[0];
}

void SetAttributes(PdaPage page, const Attributes& a)
{
    SetPageLong(page, TAG_IMAGE_WIDTH, a.width);
    SetPageLong(page, TAG_IMAGE_LENGTH, a.length);
    SetPageLong(page, TAG_X_POSITION, a.xPosition);
    SetPageLong(page, TAG_Y_POSITION, a.yPosition);
    SetPageLong(page, TAG_COMPRESSION, a.compression);
    SetPageLong(page, TAG_FILL_ORDER, a.fillOrder);
    SetPageRational(page, TAG_X_RESOLUTION, a.xResolution, 1);
    SetPageRational(page, TAG_Y_RESOLUTION, a.yResolution, 1);
}

Attributes GetAttributes(PdaPage page)
{
    Attributes a;
    a.width = PageLong(page, TAG_IMAGE_WIDTH);
    a.length = PageLong(page, TAG_IMAGE_LENGTH);
    a.xPosition = PageLong(page, TAG_X_POSITION);
    a.yPosition = PageLong(page, TAG_Y_POSITION);
    a.compression = PageLong(page, TAG_COMPRESSION);
    a.fillOrder = PageLong(page, TAG_FILL_ORDER);
    a.xResolution = PageRationalNumerator(page, TAG_X_RESOLUTION);
    a.yResolution = PageRationalNumerator(page, TAG_Y_RESOLUTION);
    return a;
}

Bytes ReadToEnd(PdaInstance instance, PdaPage page, int32_t bufferSize, int32_t* status)
{
    Bytes all;
    Bytes buffer(static_cast<size_t>(bufferSize));
    *status = 0;
    // 2500 bytes at a bufferSize of 1000 take reads of 1000, 1000 and 500; 2000 bytes need a third
    // read that returns 0. bufferSize must be above 0, since a read of 0 bytes is never short of
    // it. Bytes read before a failure are kept.
    for (;;) {
        int32_t got = LumPdaPageRead(page, buffer.data(), bufferSize);
        if (got < 0) {
            *status = LumPdaError(instance);
            break;
        }
        all.insert(all.end(), buffer.begin(), buffer.begin() + got);
        if (got < bufferSize) break; // the call that met the end of the data
    }
    return all;
}

int32_t WriteDocument(const IOFns& table, const std::string& name, const Attributes& attributes, const Bytes& data,
                      const std::vector<size_t>& writeSizes, std::optional<int32_t> openMode)
{
    Instance host(table, name);
    if (openMode) host.SetLong(TAG_OPEN_MODE, *openMode);
    int32_t status = host.Open();
    if (status != 0) return status;
    PdaPage page = nullptr;
    status = LumPdaPageOpen(host.get(), &page, 1, PDA_PAGE_WRITE);
    if (status != 0) return status;
    SetAttributes(page, attributes);
    std::vector<size_t> sizes = writeSizes.empty() ? std::vector<size_t>{data.size()} : writeSizes;
    size_t at = 0;
    for (size_t size : sizes) {
        // Sizes are cut to what is left: 10 bytes with sizes 4, 4, 4 go out as 4, 4, 2. Sizes that
        // add up to less than the data leave its tail unwritten.
        size_t n = std::min(size, data.size() - at);
        if (LumPdaPageWrite(page, data.data() + at, static_cast<int32_t>(n)) != static_cast<int32_t>(n)) {
            LumPdaPageClose(page);
            return LumPdaError(host.get());
        }
        at += n;
    }
    status = LumPdaPageClose(page);
    if (status != 0) return status;
    return LumPdaDocClose(host.get());
}

int32_t ReadDocument(const IOFns& table, const std::string& name, Attributes* attributes, Bytes* data)
{
    Instance host(table, name);
    host.SetLong(TAG_OPEN_MODE, IO_OPEN_READ);
    int32_t status = host.Open();
    if (status != 0) return status;
    PdaPage page = nullptr;
    if ((status = LumPdaPageOpen(host.get(), &page, 1, PDA_PAGE_READ)) != 0) return status;
    *attributes = GetAttributes(page);
    *data = ReadToEnd(host.get(), page, 1000, &status);
    const int32_t closed = LumPdaPageClose(page);
    const int32_t docClosed = LumPdaDocClose(host.get());
    // A read failure outranks a failed close, and the page's close outranks the document's; both
    // closes have run by now.
    return status != ERR_END_OF_DATA && status != 0 ? status : closed != 0 ? closed : docClosed;
}

} // namespace PdaHost
