#include "header_rewrite.h"

#include <algorithm>
#include <memory>
#include <new>

#include "page.h"
#include "page_header_record.h"
#include "record_io.h"

namespace {

int32_t WriteAtHeader(PdaInstanceRecord& instance, const char* bytes, int32_t count)
{
    int32_t status = PdaSeekExactly(instance, instance.headerPos);
    return status != 0 ? status : PdaWriteBytes(instance, bytes, count);
}

// The old record is as long as the new one can be made: written over it.
int32_t WriteInPlace(PdaInstanceRecord& instance, int32_t length)
{
    std::unique_ptr<char[]> record(new (std::nothrow) char[static_cast<size_t>(length)]);
    if (!record) return ERR_NO_MEMORY;
    PdaFormatPageHeader(*instance.header, record.get(), length);
    return WriteAtHeader(instance, record.get(), length);
}

// Open pages keep their places in the data when it moves.
void ShiftPages(PdaInstanceRecord& instance, int32_t from, int32_t shift)
{
    auto moved = [from, shift](int32_t* position) {
        if (*position >= from) *position += shift;
    };
    for (PdaPageLink* link = instance.pages.next; link != &instance.pages; link = link->next) {
        PdaPageRecord* page = PdaPageOf(link);
        moved(&page->dataStart);
        moved(&page->dataPos);
        moved(&page->dataEnd);
    }
}

// The old record is shorter than any record the writer makes (an empty digit
// run): the record and everything after it are written again, further on.
int32_t WriteMovingData(PdaInstanceRecord& instance, int32_t oldLength)
{
    const int32_t oldDataStart = instance.dataStart;
    const int32_t endPos = PdaStreamLength(instance);
    if (endPos < 0) return ERR_SEEK_FAILED;
    const int64_t rest = std::max<int64_t>(int64_t{endPos} - oldDataStart, 0);
    const int32_t shift = kPdaHeaderRecordSize - oldLength;
    if (int64_t{oldDataStart} + rest + shift > INT32_MAX) return ERR_WRITE_FAILED;
    const auto total = static_cast<int32_t>(kPdaHeaderRecordSize + rest);
    std::unique_ptr<char[]> bytes(new (std::nothrow) char[static_cast<size_t>(total)]);
    if (!bytes) return ERR_NO_MEMORY;
    int32_t status = PdaSeekExactly(instance, oldDataStart);
    if (status == 0) status = PdaReadBytes(instance, bytes.get() + kPdaHeaderRecordSize, total - kPdaHeaderRecordSize);
    if (status != 0) return status;
    PdaFormatPageHeader(*instance.header, bytes.get(), kPdaHeaderRecordSize);
    status = WriteAtHeader(instance, bytes.get(), total);
    if (status != 0) return status;
    instance.dataStart = oldDataStart + shift;
    ShiftPages(instance, oldDataStart, shift);
    return 0;
}

} // namespace

int32_t PdaRewritePageHeader(PdaInstanceRecord& instance)
{
    int32_t status = PdaCheckPageHeader(*instance.header);
    if (status != 0) return status;
    const int32_t length = instance.dataStart - instance.headerPos;
    return length >= kPdaHeaderRecordSize ? WriteInPlace(instance, length) : WriteMovingData(instance, length);
}
