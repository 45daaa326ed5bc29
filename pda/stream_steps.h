// The steps that the read window, the write gather and the straight reads of
// data chunks share (record_io.h).
#pragma once

#include <cstdint>

#include "instance.h"

// Brings the stream to offset, with a Seek only when it stands elsewhere:
// 0, or ERR_SEEK_FAILED (the stream's position is then not known).
int32_t PdaBringStreamTo(PdaInstanceRecord& instance, int32_t offset);

// One Read into bytes at the stream's offset at: the count read (0 at the end
// of the stream), or a negative status (the stream's position is then not known).
int32_t PdaReadOnce(PdaInstanceRecord& instance, int32_t at, char* bytes, int32_t count);

// True when the read window holds the byte at the engine's position.
bool PdaWindowHolds(const PdaInstanceRecord& instance);

// Copies what the window holds at the engine's position, at most count
// bytes, and moves the position past them: the count copied.
int32_t PdaTakeFromWindow(PdaInstanceRecord& instance, char* out, int32_t count);

// Makes the window hold the first count bytes (kPdaBufferSize at most) that
// lie at the stream's offset at, in place of what it held; the buffer must exist.
void PdaKeepInWindow(PdaInstanceRecord& instance, int32_t at, const char* bytes, int32_t count);

// The document's buffer, allocated by the first transfer that wants it;
// nullptr when it cannot be: the byte movers then go straight to the stream.
char* PdaBufferBytes(PdaInstanceRecord& instance);

// Stream positions are signed 32-bit: a transfer that would carry the
// engine's position past that range is refused before it is made.
inline bool PdaPassesPositionRange(const PdaInstanceRecord& instance, int32_t count)
{
    return static_cast<int64_t>(instance.position) + count > INT32_MAX;
}
