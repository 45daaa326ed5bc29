// The file services that the local streams were written against, over POSIX:
// handles with a desired access, a share mode, a creation disposition and
// attributes, 32-bit positions, and the last error set at the point of failure.
//
// Where Linux lacks a meaning it is kept here:
// - share modes hold between every handle of this library, in this process
//   and across processes (share_claims.h);
// - a read-only file has no write bits; no handle opens it for writing and it
//   cannot be deleted, whoever the caller is (root included);
// - a handle transfers only in the directions of its access: a write through
//   a handle opened for reading is ERROR_ACCESS_DENIED;
// - reads and writes move every byte asked for unless the file ends or the
//   disk is full;
// - positions stay within 0 .. 2^31-1, so that a position is never mistaken
//   for a failure; files that are larger cannot be opened.
#pragma once

#include <cstdint>

namespace platform {

struct File; // an open handle; owns its descriptor

// Desired access.
constexpr uint32_t kGenericRead = 0x80000000u;
constexpr uint32_t kGenericWrite = 0x40000000u;
// Share mode: what other handles may do while this one is open.
constexpr uint32_t kFileShareRead = 1;
constexpr uint32_t kFileShareWrite = 2;
// Creation disposition.
constexpr uint32_t kCreateNew = 1;
constexpr uint32_t kCreateAlways = 2;
constexpr uint32_t kOpenExisting = 3;
// Attributes. Hidden and system have no meaning on Linux and change nothing.
constexpr uint32_t kFileAttributeReadonly = 0x01;
constexpr uint32_t kFileAttributeHidden = 0x02;
constexpr uint32_t kFileAttributeSystem = 0x04;
constexpr uint32_t kFileAttributeNormal = 0x80;
// Move methods of SetFilePointer.
constexpr uint32_t kFileBegin = 0;
constexpr uint32_t kFileCurrent = 1;
constexpr uint32_t kFileEnd = 2;
// SetFilePointer's result on failure.
constexpr uint32_t kInvalidSetFilePointer = 0xFFFFFFFFu;
// The largest position and file size a handle addresses.
constexpr int64_t kMaxFilePosition = 0x7FFFFFFF;

// Opens or creates the file at path. Null with the last error set on failure.
File* CreateFile(const char* path, uint32_t access, uint32_t share, uint32_t disposition,
                 uint32_t attributes);

// Reading through *out how many bytes moved. A read returns fewer bytes than
// asked only at the end of the file; a write writes fewer only when the disk
// is full. False with the last error set on failure.
bool ReadFile(File* file, void* buffer, uint32_t count, uint32_t* moved);
bool WriteFile(File* file, const void* buffer, uint32_t count, uint32_t* moved);

// Writes the pieces one after the other, as one WriteFile of their bytes
// would, with as few system calls as the system allows.
struct FilePiece {
    const void* bytes;
    uint32_t count;
};
bool WriteFilePieces(File* file, const FilePiece* pieces, int count, uint32_t* moved);

// Moves the position by distance from the start, the current position or the
// end (methods 0, 1, 2; any other is ERROR_INVALID_PARAMETER) and returns the
// new position, or kInvalidSetFilePointer with the last error set.
uint32_t SetFilePointer(File* file, int32_t distance, uint32_t method);

// Releases the handle and its descriptor in every case (Linux frees a
// descriptor even when close reports an error); false with the last error
// set when the system reported one.
bool CloseHandle(File* file);

// Deletes the file at path; a read-only file, a folder, or a file that a
// handle of this library holds open is refused. False with the last error set.
bool DeleteFile(const char* path);

// Reopening the file that a handle has open, rather than whatever stands at
// its path by then: the link holds the file itself, with no access and no
// share claims, so the handle can be closed first and the file opened again.
struct FileLink;
FileLink* LinkFile(File* file);
// Opens the linked file again (disposition OPEN_EXISTING). Null with the last
// error set on failure.
File* OpenLinkedFile(FileLink* link, uint32_t access, uint32_t share);
void ReleaseFileLink(FileLink* link);

} // namespace platform
