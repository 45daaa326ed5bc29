// The byte movers: every read, write and seek of the format engine goes
// through these, and through the instance's stream table. They keep the
// instance's cached stream position and the stream's known length.
#pragma once

#include <cstdint>

#include "instance.h"

// Writes count bytes at the current position: 0, or the stream's negative status.
int32_t PdaWriteBytes(PdaInstanceRecord& instance, const void* bytes, int32_t count);
// Reads exactly count bytes: 0, ERR_SHORT_READ, or the stream's negative status.
int32_t PdaReadBytes(PdaInstanceRecord& instance, void* buffer, int32_t count);
// Moves the stream; the offset reached, or a negative status. No stream call
// when an absolute target equals the cached position.
int32_t PdaSeek(PdaInstanceRecord& instance, int32_t offset, int32_t origin);
// Moves to an absolute offset: 0, or ERR_SEEK_FAILED when the stream lands elsewhere.
int32_t PdaSeekExactly(PdaInstanceRecord& instance, int32_t offset);
// Closes the instance's stream, if one is open: 0 or the stream's status.
int32_t PdaCloseStream(PdaInstanceRecord& instance);
