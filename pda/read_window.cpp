// Reading through the document's read window: one Read fills it, and the
// engine's small steps (a record's bytes one at a time, chunk lengths,
// payloads) are copied out of it. A request of a whole window or more that
// the window does not hold goes straight into the caller's buffer.
#include <algorithm>
#include <cstring>

#include "record_io.h"
#include "stream_steps.h"

namespace {

// Reads more of the document into the window so that it holds the byte at
// the engine's position, which it does not yet hold: 0, ERR_SHORT_READ at the
// end of the document, or the status of the Read or the seek.
int32_t Fill(PdaInstanceRecord& instance)
{
    PdaStreamBuffer& window = instance.buffer;
    const bool continues = !window.gathered && instance.position == window.start + window.length;
    if (continues && window.atEnd) return ERR_SHORT_READ;
    // A window filled short goes on where it stopped; any other starts afresh.
    if (!continues || window.length == kPdaBufferSize) window = {window.bytes, instance.position, 0, 0, 0};
    const int32_t got = PdaReadOnce(instance, instance.position, window.bytes + window.length, kPdaBufferSize - window.length);
    if (got < 0) return got;
    if (got == 0) {
        window.atEnd = 1; // only a Read that delivers nothing marks the end
        return ERR_SHORT_READ;
    }
    window.length += got;
    return 0;
}

// Reads count bytes at the engine's position straight into out, as many Read
// calls as the stream needs: 0, ERR_SHORT_READ, or a status.
int32_t ReadStraight(PdaInstanceRecord& instance, char* out, int32_t count)
{
    while (count > 0) {
        const int32_t got = PdaReadOnce(instance, instance.position, out, count);
        if (got < 0) return got;
        if (got == 0) return ERR_SHORT_READ;
        instance.position += got;
        out += got;
        count -= got;
    }
    return 0;
}

int32_t ReadAll(PdaInstanceRecord& instance, char* out, int32_t count)
{
    for (;;) {
        const int32_t taken = PdaTakeFromWindow(instance, out, count);
        out += taken;
        count -= taken;
        if (count == 0) return 0;
        if (count >= kPdaBufferSize || !PdaBufferBytes(instance)) return ReadStraight(instance, out, count);
        const int32_t status = Fill(instance);
        if (status != 0) return status;
    }
}

} // namespace

int32_t PdaReadOnce(PdaInstanceRecord& instance, int32_t at, char* bytes, int32_t count)
{
    if (PdaBringStreamTo(instance, at) != 0) return ERR_SEEK_FAILED;
    int32_t got = instance.ioFns.Read(instance.stream, bytes, static_cast<uint32_t>(count));
    if (got < 0) {
        instance.streamPos = -1;
        return got;
    }
    got = std::min(got, count); // a table that claims more than it was asked for delivered what was asked
    instance.streamPos += got;
    return got;
}

int32_t PdaTakeFromWindow(PdaInstanceRecord& instance, char* out, int32_t count)
{
    if (!PdaWindowHolds(instance)) return 0;
    const PdaStreamBuffer& window = instance.buffer;
    const int32_t offset = instance.position - window.start;
    const int32_t taken = std::min(count, window.length - offset);
    std::memcpy(out, window.bytes + offset, static_cast<size_t>(taken));
    instance.position += taken;
    return taken;
}

bool PdaWindowHolds(const PdaInstanceRecord& instance)
{
    const PdaStreamBuffer& window = instance.buffer;
    const int64_t offset = int64_t{instance.position} - window.start;
    return !window.gathered && offset >= 0 && offset < window.length;
}

void PdaKeepInWindow(PdaInstanceRecord& instance, int32_t at, const char* bytes, int32_t count)
{
    PdaStreamBuffer& window = instance.buffer;
    window = {window.bytes, at, std::min(count, kPdaBufferSize), 0, 0};
    std::memcpy(window.bytes, bytes, static_cast<size_t>(window.length));
}

int32_t PdaReadBytes(PdaInstanceRecord& instance, void* buffer, int32_t count)
{
    if (count < 0) return ERR_INVALID_PARAMETER;
    if (!instance.ioFns.Read) return ERR_NOT_SUPPORTED;
    if (instance.position < 0) return ERR_SEEK_FAILED;
    if (PdaPassesPositionRange(instance, count)) return ERR_SHORT_READ;
    int32_t status = PdaFlushWrites(instance);
    if (status == 0 && count > 0) status = ReadAll(instance, static_cast<char*>(buffer), count);
    if (status != 0) instance.position = -1;
    return status;
}
