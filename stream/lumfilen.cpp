// The default stream table. Every operation tells the kinds of stream apart in
// one order: a record with a scheme row is a module stream, one with an open
// resource an internet stream, and any other a local file.
#include <cstring>
#include <new>

#include "default_stream_table.h"
#include "file.h"
#include "internet_streams.h"
#include "last_error.h"
#include "local_file_stream.h"
#include "lumpda_status.h"
#include "map_last_error.h"
#include "module_streams.h"
#include "stream_handles.h"
#include "stream_name.h"
#include "stream_record.h"

namespace {

constexpr char kFilePrefix[] = "file://";
constexpr size_t kFilePrefixLength = sizeof kFilePrefix - 1;

using WorkingName = char[kWorkingNameCapacity];

// Copies a caller's name into a working buffer; false with the last error set
// when there is no name or it does not fit.
bool CopyWorkingName(WorkingName& buffer, const char* name)
{
    if (!name) {
        platform::SetLastError(platform::kErrorInvalidParameter);
        return false;
    }
    const size_t length = strnlen(name, kWorkingNameCapacity);
    if (length == kWorkingNameCapacity) {
        platform::SetLastError(platform::kErrorFilenameExceedsRange);
        return false;
    }
    std::memcpy(buffer, name, length + 1);
    return true;
}

// A stream's name must fit its record's streamName; false with the last error
// set when it does not.
bool FitsStreamName(const char* name)
{
    if (strnlen(name, kStreamNameCapacity) < kStreamNameCapacity) return true;
    platform::SetLastError(platform::kErrorFilenameExceedsRange);
    return false;
}

void KeepStreamName(StreamRecord* record, const char* name)
{
    std::memcpy(record->streamName, name, std::strlen(name) + 1); // FitsStreamName was checked
}

// A file:// name stands for the local path after its seven characters, for
// creating and deleting a document as for opening it.
const char* LocalPath(const char* name)
{
    return HasPrefixIgnoringCase(name, kFilePrefix) ? name + kFilePrefixLength : name;
}

int32_t InvalidHandle()
{
    platform::SetLastError(platform::kErrorInvalidHandle);
    return ERR_INVALID_HANDLE;
}

// Open's mode word: bits 0-1 the access, bits 4-7 the share mode.
uint32_t AccessForMode(uint32_t mode)
{
    switch (mode & 0x3) {
    case IO_OPEN_READ: return platform::kGenericRead;
    case IO_OPEN_WRITE: return platform::kGenericWrite;
    default: return platform::kGenericRead | platform::kGenericWrite;
    }
}

uint32_t ShareForMode(uint32_t mode)
{
    switch (mode & 0xF0) {
    case IO_SHARE_NONE: return 0;
    case IO_SHARE_READ: return platform::kFileShareRead;
    case IO_SHARE_WRITE: return platform::kFileShareWrite;
    default: return platform::kFileShareRead | platform::kFileShareWrite;
    }
}

struct NewStream {
    StreamRecord* record; // null on failure
    StreamHandle handle;  // the status on failure
};

// A zero-filled record with its handle.
NewStream NewStreamRecord()
{
    auto* record = new (std::nothrow) StreamRecord{};
    if (!record) {
        platform::SetLastError(platform::kErrorOutOfMemory);
        return {nullptr, MapLastError(ERR_NO_MEMORY)};
    }
    const StreamHandle handle = RegisterStreamRecord(record);
    if (handle < 0) {
        delete record;
        return {nullptr, handle};
    }
    return {record, handle};
}

// Retires the handle and frees the record with whatever it still holds.
void FreeStreamRecord(StreamHandle handle, StreamRecord* record)
{
    UnregisterStreamRecord(handle);
    if (record->internet.library) InternetStreamRelease(record);
    if (record->file) platform::CloseHandle(record->file);
    delete record;
}

// An internet stream reports a failed read or seek as -1; the host sees a status.
int32_t InternetResult(int32_t result, int32_t failure) { return result == -1 ? failure : result; }

// Open's tests of the name, in order; 0 when the record's stream is open.
// a is the name as the caller gave it, to be normalised in place; b a copy.
int32_t OpenByKind(StreamRecord* record, char* a, char* b, int32_t reserved, int32_t user,
                   const char* baseUrl, uint32_t mode)
{
    if (ResolveStreamScheme(a, record)) {
        if (!FitsStreamName(b) || ModuleStreamOpen(record, a, reserved, user, baseUrl, mode) != 0)
            return ERR_OPEN_FAILED;
        KeepStreamName(record, b);
        return 0;
    }
    InternetPrepareName(record, a, baseUrl ? baseUrl : "", b, kWorkingNameCapacity);
    // A URL that cannot be opened as one is tried as a local path.
    if (IsInternetName(b) && FitsStreamName(b) && InternetStreamOpen(record, b) == 0) return 0;
    const char* path = LocalPath(b);
    if (!FitsStreamName(path)) return ERR_OPEN_FAILED;
    KeepStreamName(record, path);
    return LocalStreamOpen(record, path);
}

StreamHandle StreamCreate(const char* name, int32_t reserved, int32_t user, const char* base, uint32_t attributes)
{
    WorkingName working;
    if (!CopyWorkingName(working, name)) return MapLastError(ERR_CREATE_FAILED);
    const auto [record, handle] = NewStreamRecord();
    if (!record) return handle;
    int32_t status = 0;
    if (ResolveStreamScheme(working, record)) {
        status = FitsStreamName(working) ? ModuleStreamCreate(record, working, reserved, user, base, attributes)
                                         : MapLastError(ERR_CREATE_FAILED);
        if (status == 0) KeepStreamName(record, working);
    } else if (IsInternetName(name)) {
        status = ERR_ACCESS_DENIED; // internet streams are read-only: a URL never makes a local file
    } else {
        // A local name as the caller wrote it: here a backslash is a character
        // of a file name, and normalising served only the scheme lookup.
        const char* path = LocalPath(name);
        status = FitsStreamName(path) ? LocalStreamCreate(record, path, attributes) : MapLastError(ERR_CREATE_FAILED);
    }
    if (status != 0) {
        FreeStreamRecord(handle, record);
        return status;
    }
    return handle;
}

int32_t StreamDelete(const char* name, int32_t reserved)
{
    WorkingName working;
    if (!CopyWorkingName(working, name)) return MapLastError(ERR_DELETE_FAILED);
    if (const StreamScheme* row = ResolveStreamScheme(working, nullptr))
        return ModuleStreamDelete(row, working, reserved);
    if (IsInternetName(name)) return ERR_ACCESS_DENIED; // a URL never removes a local file
    const char* path = LocalPath(name);
    if (!FitsStreamName(path)) return MapLastError(ERR_DELETE_FAILED);
    return LocalStreamDelete(path);
}

StreamHandle StreamOpen(const char* name, int32_t reserved, int32_t user, const char* baseUrl, uint32_t mode)
{
    WorkingName a;
    if (!CopyWorkingName(a, name)) return ERR_OPEN_FAILED;
    const auto [record, handle] = NewStreamRecord();
    if (!record) return handle;
    record->savedAccess = AccessForMode(mode);
    record->savedShare = ShareForMode(mode);
    // Held for reading until the first Write: a stream that is never written
    // never has the file open for writing.
    record->writePending = (record->savedAccess & platform::kGenericWrite) ? 1 : 0;
    WorkingName b;
    std::memcpy(b, a, std::strlen(a) + 1);
    if (OpenByKind(record, a, b, reserved, user, baseUrl, mode) != 0) {
        FreeStreamRecord(handle, record);
        return ERR_OPEN_FAILED;
    }
    return handle;
}

int32_t StreamClose(StreamHandle handle)
{
    if (handle == 0) return 0;
    StreamRecord* record = FindStreamRecord(handle);
    if (!record) return InvalidHandle();
    int32_t status = 0;
    bool released = true; // an internet stream's handles close with its record
    if (record->scheme) {
        status = ModuleStreamClose(record, &released);
    } else if (!IsInternetStream(record)) {
        status = LocalStreamClose(record);
        released = status == 0;
    }
    if (released) FreeStreamRecord(handle, record);
    return status;
}

int32_t StreamWrite(StreamHandle handle, const void* buffer, uint32_t count)
{
    StreamRecord* record = FindStreamRecord(handle);
    if (!record) return InvalidHandle();
    if (record->scheme) return ModuleStreamWrite(record, buffer, count);
    if (IsInternetStream(record)) return ERR_ACCESS_DENIED; // internet streams are read-only
    return LocalStreamWrite(record, buffer, count);
}

int32_t StreamRead(StreamHandle handle, void* buffer, uint32_t count)
{
    StreamRecord* record = FindStreamRecord(handle);
    if (!record) return InvalidHandle();
    if (record->scheme) return ModuleStreamRead(record, buffer, count);
    if (IsInternetStream(record)) return InternetResult(InternetStreamRead(record, buffer, count), ERR_READ_FAILED);
    return LocalStreamRead(record, buffer, count);
}

int32_t StreamSeek(StreamHandle handle, int32_t offset, int32_t origin)
{
    StreamRecord* record = FindStreamRecord(handle);
    if (!record) return InvalidHandle();
    if (record->scheme) return ModuleStreamSeek(record, offset, origin);
    if (IsInternetStream(record)) return InternetResult(InternetStreamSeek(record, offset, origin), ERR_SEEK_FAILED);
    return LocalStreamSeek(record, offset, origin);
}

constexpr IOFns kDefaultTable = {IOFNS_VERSION, StreamCreate, StreamDelete, StreamOpen, StreamClose,
                                 StreamWrite,   StreamRead,   StreamSeek,   {}};

} // namespace

const IOFns& DefaultStreamTable() { return kDefaultTable; }

bool DefaultStreamTakesPieces(const IOFns& table, StreamHandle handle)
{
    if (table.Write != StreamWrite) return false;
    const StreamRecord* record = FindStreamRecord(handle);
    return record && !record->scheme && !IsInternetStream(record);
}

int32_t DefaultStreamWritePieces(StreamHandle handle, const platform::FilePiece* pieces, int count, uint32_t total)
{
    StreamRecord* record = FindStreamRecord(handle);
    if (!record) return InvalidHandle();
    return LocalStreamWritePieces(record, pieces, count, total);
}
