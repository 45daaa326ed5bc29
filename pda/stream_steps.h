// The steps that the read window and the write gather share (record_io.h).
#pragma once

#include <cstdint>

#include "instance.h"

// Brings the stream to offset, with a Seek only when it stands elsewhere:
// 0, or ERR_SEEK_FAILED (the stream's position is then not known).
int32_t PdaBringStreamTo(PdaInstanceRecord& instance, int32_t offset);

// The document's buffer, allocated by the first transfer that wants it;
// nullptr when it cannot be: the byte movers then go straight to the stream.
char* PdaBufferBytes(PdaInstanceRecord& instance);

// Stream positions are signed 32-bit: a transfer that would carry the
// engine's position past that range is refused before it is made.
inline bool PdaPassesPositionRange(const PdaInstanceRecord& instance, int32_t count)
{
    return static_cast<int64_t>(instance.position) + count > INT32_MAX;
}
