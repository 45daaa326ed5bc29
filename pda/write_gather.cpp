// Writing through the document's write gather: the bytes of one operation
// (a page write's chunk lengths and payloads) are copied together and go to
// the stream in as few Write calls as the buffer allows, all of them before
// the operation returns.
#include <cstring>

#include "default_stream_table.h"
#include "file.h"

#include "record_io.h"
#include "stream_steps.h"

namespace {

// One Write of count bytes at the stream's offset at: 0, ERR_SEEK_FAILED, or
// the Write's negative status. A table that reports success with a count is
// taken as success.
int32_t WriteOnce(PdaInstanceRecord& instance, int32_t at, const char* bytes, int32_t count)
{
    if (PdaBringStreamTo(instance, at) != 0) return ERR_SEEK_FAILED;
    const int32_t result = instance.ioFns.Write(instance.stream, bytes, static_cast<uint32_t>(count));
    if (result < 0) {
        instance.streamPos = -1;
        return result;
    }
    instance.streamPos = at + count;
    return 0;
}

// What every write checks first: 0, or the refusal.
int32_t Refusal(const PdaInstanceRecord& instance, int32_t count)
{
    if (count < 0) return ERR_INVALID_PARAMETER;
    if (!instance.ioFns.Write) return ERR_NOT_SUPPORTED;
    if (instance.position < 0) return ERR_SEEK_FAILED;
    if (PdaPassesPositionRange(instance, count)) return ERR_DISK_FULL;
    return 0;
}

int32_t Failed(PdaInstanceRecord& instance, int32_t status)
{
    instance.position = -1;
    return status;
}

// Starts an empty gather at the engine's position; the window it replaces
// is dropped.
void StartGather(PdaStreamBuffer& gather, int32_t position) { gather = {gather.bytes, position, 0, 1, 0}; }

} // namespace

int32_t PdaFlushWrites(PdaInstanceRecord& instance)
{
    PdaStreamBuffer& gather = instance.buffer;
    if (!gather.gathered) return 0;
    const int32_t at = gather.start, length = gather.length;
    StartGather(gather, at + length);
    if (length == 0) return 0;
    const int32_t status = WriteOnce(instance, at, gather.bytes, length);
    return status != 0 ? Failed(instance, status) : 0;
}

int32_t PdaWriteBytes(PdaInstanceRecord& instance, const void* bytes, int32_t count)
{
    if (count == 0) return 0;
    int32_t status = Refusal(instance, count);
    if (status == 0) status = PdaFlushWrites(instance);
    if (status != 0) return status;
    StartGather(instance.buffer, instance.position); // empty: drops the window
    status = WriteOnce(instance, instance.position, static_cast<const char*>(bytes), count);
    if (status != 0) return Failed(instance, status);
    instance.position += count;
    return 0;
}

int32_t PdaGatherBytes(PdaInstanceRecord& instance, const void* bytes, int32_t count)
{
    if (count == 0) return 0;
    int32_t status = Refusal(instance, count);
    if (status != 0) return status;
    PdaStreamBuffer& gather = instance.buffer;
    if (!gather.gathered || instance.position != gather.start + gather.length) {
        status = PdaFlushWrites(instance);
        if (status != 0) return status;
        StartGather(gather, instance.position);
    }
    if (!PdaBufferBytes(instance)) return PdaWriteBytes(instance, bytes, count);
    const auto* from = static_cast<const char*>(bytes);
    while (count > 0) {
        // A gather ends where the stream's next 64 KiB begins, so that the
        // writes after the first fall on whole blocks of the file.
        const int32_t room = kPdaBufferSize - gather.start % kPdaBufferSize - gather.length;
        if (room == 0) {
            status = PdaFlushWrites(instance);
            if (status != 0) return status;
            continue;
        }
        const int32_t piece = count < room ? count : room;
        std::memcpy(gather.bytes + gather.length, from, static_cast<size_t>(piece));
        gather.length += piece;
        instance.position += piece;
        from += piece;
        count -= piece;
    }
    return 0;
}

bool PdaStreamTakesPieces(const PdaInstanceRecord& instance)
{
    return DefaultStreamTakesPieces(instance.ioFns, instance.stream);
}

int32_t PdaWritePieces(PdaInstanceRecord& instance, const platform::FilePiece* pieces, int count, int32_t total)
{
    if (total == 0) return 0;
    int32_t status = Refusal(instance, total);
    if (status == 0) status = PdaFlushWrites(instance);
    if (status != 0) return status;
    StartGather(instance.buffer, instance.position); // empty: drops the window
    if (PdaBringStreamTo(instance, instance.position) != 0) return Failed(instance, ERR_SEEK_FAILED);
    status = DefaultStreamWritePieces(instance.stream, pieces, count, static_cast<uint32_t>(total));
    if (status < 0) {
        instance.streamPos = -1;
        return Failed(instance, status);
    }
    instance.position += total;
    instance.streamPos = instance.position;
    return 0;
}
