// The byte movers' positions: the engine's, which a seek merely notes, and
// the stream's, which follows when a transfer needs it. A slot of the stream
// table that the host left empty is refused with ERR_NOT_SUPPORTED (or, for
// Seek, ERR_SEEK_FAILED), never called.
#include "record_io.h"

#include <new>

#include "stream_steps.h"

int32_t PdaBringStreamTo(PdaInstanceRecord& instance, int32_t offset)
{
    if (instance.streamPos == offset) return 0;
    if (!instance.ioFns.Seek) {
        instance.streamPos = -1;
        return ERR_SEEK_FAILED;
    }
    const int32_t reached = instance.ioFns.Seek(instance.stream, offset, IO_SEEK_SET);
    instance.streamPos = reached >= 0 ? reached : -1;
    return reached == offset ? 0 : ERR_SEEK_FAILED;
}

char* PdaBufferBytes(PdaInstanceRecord& instance)
{
    if (!instance.buffer.bytes) instance.buffer.bytes = new (std::nothrow) char[kPdaBufferSize];
    return instance.buffer.bytes;
}

int32_t PdaSeekExactly(PdaInstanceRecord& instance, int32_t offset)
{
    instance.position = offset >= 0 ? offset : -1;
    return offset >= 0 ? 0 : ERR_SEEK_FAILED;
}

int32_t PdaStreamLength(PdaInstanceRecord& instance)
{
    int32_t status = PdaFlushWrites(instance);
    if (status != 0) return status;
    const PdaStreamBuffer& window = instance.buffer;
    if (window.atEnd) return window.start + window.length;
    if (!instance.ioFns.Seek) return ERR_NOT_SUPPORTED;
    const int32_t length = instance.ioFns.Seek(instance.stream, 0, IO_SEEK_END);
    instance.streamPos = length >= 0 ? length : -1;
    return length;
}

int32_t PdaCloseStream(PdaInstanceRecord& instance)
{
    delete[] instance.buffer.bytes;
    instance.buffer = PdaStreamBuffer{};
    if (!PdaDocumentIsOpen(instance)) return 0;
    int32_t status = instance.ioFns.Close ? instance.ioFns.Close(instance.stream) : ERR_NOT_SUPPORTED;
    instance.stream = -1;
    return status < 0 ? status : 0;
}
