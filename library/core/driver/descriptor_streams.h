// Positional reads and writes of a descriptor the host already holds, so
// that the driver reads or writes a document through one and never opens a
// file by name: an output made by OutputFile, a caller's descriptor. The
// library's watched streams use them for a document with a descriptor
// (StreamWatch::descriptor), each stream at offsets of its own from where
// the descriptor stood when the stream was opened; the descriptor's own
// offset never moves, so that documents on one descriptor are independent.
#pragma once

#include <cstdint>

namespace DescriptorStreams {

// Reads up to `count` bytes at `offset`: the number read (0 at the end), or ERR_READ_FAILED.
int32_t ReadAt(int fd, int64_t offset, void* buffer, uint32_t count);

// Writes all `count` bytes at `offset`: 0, ERR_DISK_FULL or ERR_WRITE_FAILED.
int32_t WriteAt(int fd, int64_t offset, const void* buffer, uint32_t count);

// The descriptor's offset now, or ERR_SEEK_FAILED for one that cannot seek.
int64_t OffsetOf(int fd);

// The number of bytes from `start` to the end of the descriptor's file, or ERR_SEEK_FAILED.
int64_t SizeFrom(int fd, int64_t start);

// True when a document can be written in place through the descriptor: it
// can seek, and does not append (where every write would go to the end).
bool WritableInPlace(int fd);

// Sets the descriptor's offset (past an output written in place).
void MoveTo(int fd, int64_t offset);

} // namespace DescriptorStreams
