#include "local_file_stream.h"

#include <cstdint>

#include "file.h"
#include "last_error.h"
#include "lumpda_iofns.h"
#include "lumpda_status.h"
#include "map_last_error.h"
#include "stream_record.h"

namespace {

// Every new file is shared for reading and writing.
constexpr uint32_t kCreateShare = platform::kFileShareRead | platform::kFileShareWrite;
constexpr uint32_t kCreateAttributeBits = IO_CREATE_READONLY | IO_CREATE_HIDDEN | IO_CREATE_SYSTEM;

// A record without a file (its reopen failed, or its close) serves nothing.
int32_t NoFile()
{
    platform::SetLastError(platform::kErrorInvalidHandle);
    return ERR_INVALID_HANDLE;
}

// The pending reopen of Write: the file that Open opened for reading is closed
// and opened again with the access asked for, or for reading alone when that
// is refused, at the same position. 0 when it is open for writing now.
int32_t ReopenForWriting(StreamRecord* record)
{
    using namespace platform;
    const uint32_t position = SetFilePointer(record->file, 0, kFileCurrent);
    if (position == kInvalidSetFilePointer) return MapLastError(ERR_SEEK_FAILED);
    // Through the open file itself: by now the path may name another file.
    FileLink* link = LinkFile(record->file);
    if (!link) return MapLastError(ERR_OPEN_FAILED);
    const bool closed = CloseHandle(record->file);
    record->file = nullptr;
    if (!closed) {
        const int32_t status = MapLastError(ERR_CLOSE_FAILED);
        ReleaseFileLink(link);
        return status;
    }
    bool readOnly = false;
    record->file = OpenLinkedFile(link, record->savedAccess, record->savedShare);
    if (!record->file) {
        record->savedAccess = kGenericRead;
        readOnly = true;
        record->file = OpenLinkedFile(link, kGenericRead, record->savedShare);
    }
    const int32_t openStatus = record->file ? 0 : MapLastError(ERR_OPEN_FAILED);
    ReleaseFileLink(link);
    if (openStatus != 0) return openStatus;
    if (SetFilePointer(record->file, static_cast<int32_t>(position), kFileBegin) == kInvalidSetFilePointer)
        return MapLastError(ERR_SEEK_FAILED);
    return readOnly ? ERR_WRITE_FAILED : 0;
}

} // namespace

int32_t LocalStreamCreate(StreamRecord* record, const char* path, uint32_t attributes)
{
    using namespace platform;
    const uint32_t access = (attributes & IO_CREATE_READONLY) ? kGenericRead : kGenericRead | kGenericWrite;
    const uint32_t disposition = (attributes & IO_CREATE_NEW) ? kCreateNew : kCreateAlways;
    const uint32_t fileAttributes = kFileAttributeNormal | (attributes & kCreateAttributeBits);
    record->writePending = 0;
    record->file = CreateFile(path, access, kCreateShare, disposition, fileAttributes);
    return record->file ? 0 : MapLastError(ERR_CREATE_FAILED);
}

int32_t LocalStreamOpen(StreamRecord* record, const char* path)
{
    using namespace platform;
    const uint32_t access = record->writePending ? kGenericRead : record->savedAccess;
    record->file = CreateFile(path, access, record->savedShare, kOpenExisting, kFileAttributeNormal);
    return record->file ? 0 : ERR_OPEN_FAILED;
}

int32_t LocalStreamClose(StreamRecord* record)
{
    if (!record->file) return 0;
    const bool closed = platform::CloseHandle(record->file);
    record->file = nullptr; // gone either way: Linux frees the descriptor
    return closed ? 0 : MapLastError(ERR_CLOSE_FAILED);
}

namespace {

// Writes through the record's file once a pending reopen is made: 0 or a status.
template <typename Transfer>
int32_t WriteThrough(StreamRecord* record, uint32_t count, Transfer transfer)
{
    if (!record->file) return NoFile();
    if (record->writePending) {
        const int32_t status = ReopenForWriting(record);
        if (status != 0) return status;
    }
    uint32_t written = 0;
    if (!transfer(&written)) {
        if (platform::GetLastError() == platform::kErrorDiskFull) return ERR_DISK_FULL;
        return MapLastError(ERR_WRITE_FAILED);
    }
    if (written < count) return ERR_DISK_FULL;
    record->writePending = 0;
    return 0;
}

} // namespace

int32_t LocalStreamWrite(StreamRecord* record, const void* buffer, uint32_t count)
{
    return WriteThrough(record, count, [&](uint32_t* written) {
        return platform::WriteFile(record->file, buffer, count, written);
    });
}

int32_t LocalStreamWritePieces(StreamRecord* record, const platform::FilePiece* pieces, int count, uint32_t total)
{
    return WriteThrough(record, total, [&](uint32_t* written) {
        return platform::WriteFilePieces(record->file, pieces, count, written);
    });
}

int32_t LocalStreamRead(StreamRecord* record, void* buffer, uint32_t count)
{
    if (!record->file) return NoFile();
    uint32_t done = 0;
    if (!platform::ReadFile(record->file, buffer, count, &done)) return MapLastError(ERR_READ_FAILED);
    return static_cast<int32_t>(done); // a handle never reads past position 2^31-1
}

int32_t LocalStreamSeek(StreamRecord* record, int32_t offset, int32_t origin)
{
    if (!record->file) return NoFile();
    const uint32_t position = platform::SetFilePointer(record->file, offset, static_cast<uint32_t>(origin));
    if (position == platform::kInvalidSetFilePointer) return MapLastError(ERR_SEEK_FAILED);
    return static_cast<int32_t>(position);
}

int32_t LocalStreamDelete(const char* path)
{
    return platform::DeleteFile(path) ? 0 : MapLastError(ERR_DELETE_FAILED);
}
