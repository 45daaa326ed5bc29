// Moving a page's compressed bytes: reading its data chunks, appending new
// ones, and fetching a tag's data from the document stream.
#include "chunks.h"
#include "page.h"
#include "record_io.h"

namespace {

constexpr int32_t kEndMet = -1; // dataPos once a read has met the end-of-data mark

int32_t Fail(PdaInstanceRecord& instance, int32_t status)
{
    instance.lastStatus = status;
    return -1;
}

// The bytes as chunks gathered into as few Write calls as the buffer allows,
// all written before it returns: count, or the earliest failure.
int32_t GatherChunks(PdaInstanceRecord& instance, const char* bytes, int32_t count)
{
    int32_t total = 0;
    while (total < count) {
        int32_t written = PdaWriteChunk(instance, bytes + total, count - total);
        if (written < 0) {
            // The chunks gathered before the failure still go to the stream.
            const int32_t flushed = PdaFlushWrites(instance);
            return flushed != 0 ? flushed : written;
        }
        total += written;
    }
    const int32_t flushed = PdaFlushWrites(instance);
    return flushed != 0 ? flushed : total;
}

} // namespace

extern "C" {

// Fills the buffer from the page's chunks until count bytes or the end of the
// data: the bytes delivered, or -1 with the status recorded. A failed read
// leaves the page where it was before the call.
int32_t LumPdaPageRead(PdaPage page, void* buffer, int32_t count)
{
    if (!page) return ERR_INVALID_HANDLE;
    PdaInstanceRecord& instance = *page->instance;
    if (count < 0 || (!buffer && count > 0)) return Fail(instance, ERR_INVALID_PARAMETER);
    if (page->dataPos == kEndMet) return Fail(instance, ERR_END_OF_DATA);
    if (PdaSeekExactly(instance, page->dataPos) != 0) return Fail(instance, ERR_SEEK_FAILED);

    const int32_t carryBefore = page->chunkLeft;
    auto* bytes = static_cast<char*>(buffer);
    int32_t total = 0;
    while (total < count) {
        int32_t delivered = PdaReadChunks(instance, &page->chunkLeft, bytes + total, count - total);
        if (delivered == ERR_END_OF_DATA) {
            instance.position = kEndMet;
            break;
        }
        if (delivered < 0) {
            page->chunkLeft = carryBefore;
            return Fail(instance, delivered);
        }
        total += delivered;
    }
    page->dataPos = instance.position;
    return total;
}

// Appends the bytes as chunks of at most 2048, written straight from the
// host's bytes where the stream takes several pieces in one call, else
// gathered into as few Write calls as the buffer allows; all written before
// it returns: the count written, or -1 with the status recorded. Chunks a
// failed write had already written stay in the stream but are not counted
// as the page's.
int32_t LumPdaPageWrite(PdaPage page, const void* buffer, int32_t count)
{
    if (!page) return ERR_INVALID_HANDLE;
    PdaInstanceRecord& instance = *page->instance;
    if (!PdaPageWrites(*page)) return Fail(instance, ERR_ACCESS_DENIED);
    if (count < 0 || (!buffer && count > 0)) return Fail(instance, ERR_INVALID_PARAMETER);
    if (PdaSeekExactly(instance, page->dataPos) != 0) return Fail(instance, ERR_SEEK_FAILED);

    const int32_t total = PdaStreamTakesPieces(instance) ? PdaWriteChunkRun(instance, buffer, count)
                                                         : GatherChunks(instance, static_cast<const char*>(buffer), count);
    if (total < 0) return Fail(instance, total);
    page->dataPos = page->dataEnd = instance.position;
    page->bytesWritten += total;
    return total;
}

// A tag flagged as lying in the stream holds the position of its data: index
// and count are then byte counts. Any other tag is read from the tag library.
int32_t LumPdaPageGetData(PdaPage page, Tag tag, int32_t index, int32_t fieldType, int32_t count, void* buffer)
{
    if (!page) return ERR_INVALID_HANDLE;
    uint32_t flags = 0;
    TagGetFlags(tag, &flags);
    if (!(flags & TAG_FLAG_IN_STREAM)) return TagGetData(tag, index, fieldType, count, buffer);

    PdaInstanceRecord& instance = *page->instance;
    if (count < 0 || (!buffer && count > 0)) return PdaRecord(instance, ERR_INVALID_PARAMETER);
    int32_t position = 0;
    TagGetLong(tag, &position);
    const int64_t target = static_cast<int64_t>(position) + index;
    if (target < 0 || target > INT32_MAX) return PdaRecord(instance, ERR_SEEK_FAILED);
    if (PdaSeekExactly(instance, static_cast<int32_t>(target)) != 0) return PdaRecord(instance, ERR_SEEK_FAILED);
    int32_t status = PdaReadBytes(instance, buffer, count);
    return status != 0 ? PdaRecord(instance, status) : 0;
}

} // extern "C"
