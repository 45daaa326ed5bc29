// The byte movers of the format engine. A slot of the stream table that the
// host left empty is refused with ERR_NOT_SUPPORTED, never called.
#include "record_io.h"

namespace {

// Stream positions are signed 32-bit: a transfer that would carry the
// position past that range is refused before it is made.
bool PassesPositionRange(const PdaInstanceRecord& instance, int32_t count)
{
    return instance.position >= 0 && static_cast<int64_t>(instance.position) + count > INT32_MAX;
}

} // namespace

int32_t PdaWriteBytes(PdaInstanceRecord& instance, const void* bytes, int32_t count)
{
    if (count == 0) return 0;
    if (count < 0) return ERR_INVALID_PARAMETER;
    if (!instance.ioFns.Write) return ERR_NOT_SUPPORTED;
    if (PassesPositionRange(instance, count)) return ERR_DISK_FULL;
    int32_t result = instance.ioFns.Write(instance.stream, bytes, static_cast<uint32_t>(count));
    // A table that reports success with a count is taken as success.
    if (result >= 0) {
        instance.position += count;
        result = 0;
    } else {
        instance.position = -1;
    }
    if (instance.position > instance.endPos) instance.endPos = instance.position;
    return result;
}

int32_t PdaReadBytes(PdaInstanceRecord& instance, void* buffer, int32_t count)
{
    if (count < 0) return ERR_INVALID_PARAMETER;
    if (!instance.ioFns.Read) return ERR_NOT_SUPPORTED;
    if (PassesPositionRange(instance, count)) return ERR_SHORT_READ;
    int32_t result = instance.ioFns.Read(instance.stream, buffer, static_cast<uint32_t>(count));
    if (result == count) {
        instance.position += count;
        return 0;
    }
    // After a failure or a short read the stream's offset is not known for sure.
    instance.position = -1;
    return result < 0 ? result : ERR_SHORT_READ;
}

int32_t PdaSeek(PdaInstanceRecord& instance, int32_t offset, int32_t origin)
{
    if (origin == IO_SEEK_SET && offset >= 0 && instance.position == offset) return offset;
    if (!instance.ioFns.Seek) {
        instance.position = -1;
        return ERR_NOT_SUPPORTED;
    }
    instance.position = instance.ioFns.Seek(instance.stream, offset, origin);
    return instance.position;
}

int32_t PdaSeekExactly(PdaInstanceRecord& instance, int32_t offset)
{
    if (offset >= 0 && PdaSeek(instance, offset, IO_SEEK_SET) == offset) return 0;
    instance.position = -1;
    return ERR_SEEK_FAILED;
}

int32_t PdaCloseStream(PdaInstanceRecord& instance)
{
    if (!PdaDocumentIsOpen(instance)) return 0;
    int32_t status = instance.ioFns.Close ? instance.ioFns.Close(instance.stream) : ERR_NOT_SUPPORTED;
    instance.stream = -1;
    return status < 0 ? status : 0;
}
