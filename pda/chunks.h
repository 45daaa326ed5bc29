// Data chunks: a 4-digit payload length and the payload, a sequence of them
// closed by the end-of-data mark standing where the next length would begin.
#pragma once

#include <cstdint>

#include "instance.h"

constexpr int32_t kPdaChunkPayloadMax = 2048; // the largest payload the writer makes
constexpr int32_t kPdaChunkLengthWidth = 4;   // the reader takes lengths 0000 to 9999
constexpr char kPdaEndOfData = 0x0B;

// Delivers at most capacity payload bytes of the current chunk. *carry holds
// the payload bytes of a chunk begun by an earlier call and not yet delivered
// (0: a length or the end-of-data mark comes next). Returns the count
// delivered, ERR_END_OF_DATA once the mark has been read, ERR_BAD_FORMAT for a
// length that is not four digits, or the read's status.
int32_t PdaReadChunk(PdaInstanceRecord& instance, int32_t* carry, void* buffer, int32_t capacity);

// Delivers at most capacity payload bytes of the chunks from the current one
// on, as PdaReadChunk but across chunks: a request of a whole window or more
// takes what the window holds and reads on straight into the buffer, up to the
// end-of-data mark or until less than a window of room is left; any other
// is one PdaReadChunk. Returns the count delivered, or a status as PdaReadChunk.
// The buffer's bytes past those delivered may have been written.
int32_t PdaReadChunks(PdaInstanceRecord& instance, int32_t* carry, void* buffer, int32_t capacity);

// Gathers one chunk of the first min(count, 2048) bytes (PdaGatherBytes; the
// caller flushes): that count, or a negative status.
int32_t PdaWriteChunk(PdaInstanceRecord& instance, const void* bytes, int32_t count);

// Writes the bytes as chunks of 2048 (the last one shorter) straight from
// the caller's bytes, through the stream's own path for several pieces
// (PdaStreamTakesPieces must hold): count, or a negative status with the
// chunks of the batches before the failure written.
int32_t PdaWriteChunkRun(PdaInstanceRecord& instance, const void* bytes, int32_t count);
