// The byte movers: every read, write and seek of the format engine goes
// through these, and through the instance's stream table.
//
// They keep the engine's position apart from the stream's: a move of the
// engine is only noted, and the stream is sought when the next stream call
// needs it elsewhere. Reads are served from the document's read window, which
// one Read fills with up to kPdaBufferSize bytes; a write drops the window, so
// the engine never reads bytes older than its own writes. Bytes that another
// writer changes while the document is open may be read as they stood when
// they entered the window.
#pragma once

#include <cstdint>

#include "instance.h"

// Reads exactly count bytes at the engine's position: 0; ERR_SHORT_READ when
// the document ends first (a Read delivered nothing); ERR_SEEK_FAILED when the
// stream could not be brought there or the position is not known; or the
// stream's negative status. After a failure the position is not known.
int32_t PdaReadBytes(PdaInstanceRecord& instance, void* buffer, int32_t count);

// Writes count bytes at the engine's position; they are on the stream when it
// returns 0. Otherwise ERR_SEEK_FAILED or the stream's negative status, and
// the position is not known.
int32_t PdaWriteBytes(PdaInstanceRecord& instance, const void* bytes, int32_t count);

// Gathers count bytes at the engine's position, to be written with as few
// Write calls as the buffer allows: when the gather is full, when the next
// bytes go elsewhere, and at the latest by PdaFlushWrites, which every
// operation that gathers calls before it returns. 0, or the status of a write
// that a full gather made (as PdaWriteBytes).
int32_t PdaGatherBytes(PdaInstanceRecord& instance, const void* bytes, int32_t count);
int32_t PdaFlushWrites(PdaInstanceRecord& instance);

// The default local stream's own path for writing several pieces with one
// call: PdaStreamTakesPieces says whether the instance's stream has it, and
// PdaWritePieces writes the pieces (total bytes) at the engine's position,
// as PdaWriteBytes would write their bytes.
namespace platform { struct FilePiece; }
bool PdaStreamTakesPieces(const PdaInstanceRecord& instance);
int32_t PdaWritePieces(PdaInstanceRecord& instance, const platform::FilePiece* pieces, int count, int32_t total);

// Moves the engine to an absolute offset: 0, or ERR_SEEK_FAILED for a
// negative one. No stream call: the stream follows when a transfer needs it.
int32_t PdaSeekExactly(PdaInstanceRecord& instance, int32_t offset);

// The stream's length: the end a read has met, or the result of a seek to the
// end (a negative status when that fails). The engine's position stays.
int32_t PdaStreamLength(PdaInstanceRecord& instance);

// Closes the instance's stream, if one is open, and frees the document's
// buffer: 0 or the stream's status.
int32_t PdaCloseStream(PdaInstanceRecord& instance);
