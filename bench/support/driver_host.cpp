#include "driver_host.h"

#include <algorithm>
#include <cstring>

#include "page_bytes.h"

namespace {
// Stream access flags 2 with "create when it cannot be opened"; writing adds
// "never open an existing one", so that every write starts from an empty file.
constexpr int32_t kReadOpenMode = PDA_OPEN_CREATE | 2;
constexpr int32_t kWriteOpenMode = PDA_OPEN_NEVER_EXISTING | PDA_OPEN_CREATE | 2;

// What a page read or write returns on failure. The read after the one that
// met the end-of-data mark fails with ERR_END_OF_DATA; other statuses are faults.
constexpr int32_t kTransferFailed = -1;

void SetLong(TagList tags, int32_t number, int32_t value) { TagSetLong(TagListFind(tags, number), value); }

void SetResolution(TagList tags, int32_t number, int32_t dotsPerInch)
{
    const uint32_t rational[2] = {static_cast<uint32_t>(dotsPerInch), 1};
    TagSetData(TagListFind(tags, number), 0, FIELD_RATIONAL, 1, rational);
}

void DescribeFaxPage(TagList tags)
{
    SetLong(tags, TAG_COMPRESSION, kFaxCompressionG4);
    SetLong(tags, TAG_IMAGE_WIDTH, kFaxWidth);
    SetLong(tags, TAG_IMAGE_LENGTH, kFaxLength);
    SetResolution(tags, TAG_X_RESOLUTION, kFaxResolution);
    SetResolution(tags, TAG_Y_RESOLUTION, kFaxResolution);
}
} // namespace

DriverHost::DriverHost(InstancePrepare prepare) : prepare_(prepare)
{
    int32_t setupValue = 0;
    LumIFSetup(&setupValue, &table_);
}

int32_t DriverHost::OpenDocument(const char* path, int32_t openMode, PdaInstance* out) const
{
    PdaInstance instance = nullptr;
    int32_t status = table_.New(&instance);
    if (status != 0) return status;
    TagList tags = table_.DocTags(instance);
    TagSetData(TagListFind(tags, TAG_DOC_NAME), 0, FIELD_ASCII, static_cast<int32_t>(std::strlen(path) + 1),
               path);
    SetLong(tags, TAG_OPEN_MODE, openMode);
    if (prepare_) prepare_(instance);
    status = table_.DocOpen(instance);
    if (status != 0) {
        table_.Free(instance);
        return status;
    }
    *out = instance;
    return 0;
}

int32_t DriverHost::WritePage(const char* path, const uint8_t* data, size_t size, size_t hostBuffer) const
{
    PdaInstance instance = nullptr;
    int32_t status = OpenDocument(path, kWriteOpenMode, &instance);
    if (status != 0) return status;
    PdaPage page = nullptr;
    status = table_.PageOpen(instance, &page, 1, PDA_PAGE_WRITE);
    if (status == 0) {
        DescribeFaxPage(table_.PageTags(page));
        for (size_t done = 0; done < size && status == 0;) {
            const size_t piece = std::min(hostBuffer, size - done);
            if (table_.PageWrite(page, data + done, static_cast<int32_t>(piece)) == kTransferFailed)
                status = table_.Error(instance);
            done += piece;
        }
        const int32_t closed = table_.PageClose(page);
        if (status == 0) status = closed;
    }
    table_.Free(instance);
    return status;
}

void DriverHost::ReadAll(PdaPage page, uint8_t* buffer, size_t hostBuffer, std::vector<uint8_t>* copy) const
{
    // Counts come back as their low 16 bits, so a full 64 KiB read reads as 0:
    // the loop runs to the failing read instead of trusting the counts.
    for (int32_t got; (got = table_.PageRead(page, buffer, static_cast<int32_t>(hostBuffer))) != kTransferFailed;)
        if (copy) copy->insert(copy->end(), buffer, buffer + got);
}

int32_t DriverHost::ReadPage(const char* path, uint8_t* buffer, size_t hostBuffer,
                             std::vector<uint8_t>* copy) const
{
    PdaInstance instance = nullptr;
    int32_t status = OpenDocument(path, kReadOpenMode, &instance);
    if (status != 0) return status;
    PdaPage page = nullptr;
    status = table_.PageOpen(instance, &page, 1, PDA_PAGE_READ);
    if (status == 0) {
        ReadAll(page, buffer, hostBuffer, copy);
        const int32_t lastStatus = table_.Error(instance);
        if (lastStatus != ERR_END_OF_DATA) status = lastStatus;
        table_.PageClose(page);
    }
    table_.Free(instance);
    return status;
}

int32_t DriverHost::OpenAndClose(const char* path) const
{
    PdaInstance instance = nullptr;
    int32_t status = OpenDocument(path, kReadOpenMode, &instance);
    if (status != 0) return status;
    PdaPage page = nullptr;
    status = table_.PageOpen(instance, &page, 1, PDA_PAGE_READ);
    if (status == 0) status = table_.PageClose(page);
    table_.Free(instance);
    return status;
}
