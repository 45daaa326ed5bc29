// The local-file branch of the default stream table: a record whose stream is
// a file of the local file system, held in record->file.
#pragma once

#include <cstdint>

struct StreamRecord;
namespace platform { struct FilePiece; }

// Create, local file: creates path as the attributes word says. 0 or a status.
int32_t LocalStreamCreate(StreamRecord* record, const char* path, uint32_t attributes);

// Open, local file: opens the existing file at path with the record's saved
// share mode, for reading only while a write is pending. 0 or ERR_OPEN_FAILED.
int32_t LocalStreamOpen(StreamRecord* record, const char* path);

// Closes the record's file, if it has one. 0 when the record may be freed;
// otherwise a status, and the record stays (without a file).
int32_t LocalStreamClose(StreamRecord* record);

int32_t LocalStreamWrite(StreamRecord* record, const void* buffer, uint32_t count);
// Write of the pieces one after the other, total bytes in all, as one Write.
int32_t LocalStreamWritePieces(StreamRecord* record, const platform::FilePiece* pieces, int count, uint32_t total);
int32_t LocalStreamRead(StreamRecord* record, void* buffer, uint32_t count);
int32_t LocalStreamSeek(StreamRecord* record, int32_t offset, int32_t origin);

int32_t LocalStreamDelete(const char* path);
