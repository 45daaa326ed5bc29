/*
 * Maps names to shared byte buffers and numbered handles to open streams, each with its own
 * position and rights. Create and Open check the name, take a slot from FreeHandle and fill it
 * through Attach; the other handle calls resolve their slot through Find. One mutex guards names,
 * slots and contents, and the public methods take it, so the private helpers must run with it
 * already held.
 */
#include "memory_store.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "lumpda_status.h"

namespace {

// The driver keeps only the low 16 bits of a module's handle, as a signed number.
constexpr StreamHandle kLastHandle = std::numeric_limits<int16_t>::max();
// Positions and sizes are signed 32-bit on the table's interface.
constexpr int64_t kLargestSize = std::numeric_limits<int32_t>::max();

constexpr uint32_t kCreateReadOnly = IO_CREATE_READONLY;
constexpr uint32_t kCreateNew = IO_CREATE_NEW;
constexpr uint32_t kOpenAccessBits = 0x3;

bool IsValidName(const char* name)
{
    return name && *name != '\0';
}

} // namespace

// One slot for each number from 0 to 32767, so a handle is its own index. The vector is never
// resized, which keeps the pointers from Find valid.
MemoryStore::MemoryStore() : handles_(kLastHandle + 1) {}

StreamHandle MemoryStore::FreeHandle()
{
    // 32767 tries visit each handle from 1 to 32767 once, wherever nextHandle_ stands.
    for (StreamHandle tried = 0; tried < kLastHandle; ++tried) {
        const StreamHandle handle = nextHandle_;
        nextHandle_ = handle == kLastHandle ? 1 : handle + 1;
        if (!handles_[static_cast<size_t>(handle)].contents) return handle;
    }
    return 0;
}

StreamHandle MemoryStore::Attach(StreamHandle handle, std::shared_ptr<Contents> contents, bool canWrite,
                                 bool readsUntilWritten)
{
    handles_[static_cast<size_t>(handle)] = OpenStream{std::move(contents), 0, true, canWrite, readsUntilWritten};
    return handle;
}

MemoryStore::OpenStream* MemoryStore::Find(StreamHandle handle)
{
    // The range check must precede the indexing: callers may pass a negative status or 0 as a
    // handle.
    if (handle <= 0 || handle > kLastHandle) return nullptr;
    OpenStream& slot = handles_[static_cast<size_t>(handle)];
    return slot.contents ? &slot : nullptr;
}

StreamHandle MemoryStore::Create(const char* name, uint32_t attributes)
{
    if (!IsValidName(name)) return ERR_INVALID_PARAMETER;
    std::lock_guard lock(mutex_);
    // Found before the name is touched, so a full table neither adds a name nor truncates a
    // stream. The slot stays free until Attach, so the early returns below have nothing to give
    // back.
    const StreamHandle handle = FreeHandle();
    if (handle == 0) return ERR_IO_FAILURE; // too many open streams
    auto found = names_.find(name);
    if (found == names_.end()) {
        found = names_.emplace(name, std::make_shared<Contents>()).first;
    } else {
        if (attributes & kCreateNew) return ERR_CREATE_FAILED;
        if (found->second->readOnly) return ERR_ACCESS_DENIED;
        found->second->bytes.clear(); // truncated for every handle open on it
    }
    found->second->readOnly = (attributes & kCreateReadOnly) != 0;
    return Attach(handle, found->second, !found->second->readOnly, false);
}

StreamHandle MemoryStore::Open(const char* name, uint32_t mode)
{
    if (!IsValidName(name)) return ERR_INVALID_PARAMETER;
    std::lock_guard lock(mutex_);
    const auto found = names_.find(name);
    if (found == names_.end()) return ERR_FILE_NOT_FOUND;
    const uint32_t access = mode & kOpenAccessBits;
    // Every access value other than IO_OPEN_READ asks for writing.
    const bool canWrite = access != IO_OPEN_READ;
    if (canWrite && found->second->readOnly) return ERR_ACCESS_DENIED;
    const StreamHandle handle = FreeHandle();
    if (handle == 0) return ERR_IO_FAILURE; // too many open streams
    return Attach(handle, found->second, canWrite, access == IO_OPEN_WRITE);
}

int32_t MemoryStore::Close(StreamHandle handle)
{
    std::lock_guard lock(mutex_);
    OpenStream* stream = Find(handle);
    if (!stream) return ERR_INVALID_HANDLE;
    *stream = OpenStream{};
    return 0;
}

int32_t MemoryStore::Write(StreamHandle handle, const void* buffer, uint32_t count)
{
    std::lock_guard lock(mutex_);
    OpenStream* stream = Find(handle);
    if (!stream) return ERR_INVALID_HANDLE;
    if (!stream->canWrite) return ERR_ACCESS_DENIED;
    const int32_t status = Store(*stream, buffer, count);
    // A successful write of 0 bytes ends reading too; a failed write leaves it allowed.
    if (status == 0 && stream->readsUntilWritten) stream->canRead = false;
    return status;
}

int32_t MemoryStore::Store(OpenStream& stream, const void* buffer, uint32_t count)
{
    if (count == 0) return 0;
    if (!buffer) return ERR_INVALID_PARAMETER;
    // Summed in 64 bits: position 2147483647 plus 1 gives 2147483648, which the limit check
    // refuses instead of wrapping.
    const int64_t end = int64_t{stream.position} + count;
    if (end > kLargestSize) return ERR_DISK_FULL; // nothing is written
    std::vector<unsigned char>& bytes = stream.contents->bytes;
    if (static_cast<size_t>(end) > bytes.size()) bytes.resize(static_cast<size_t>(end)); // a gap reads as zeros
    std::memcpy(bytes.data() + stream.position, buffer, count);
    stream.position = static_cast<int32_t>(end);
    return 0;
}

int32_t MemoryStore::Read(StreamHandle handle, void* buffer, uint32_t count)
{
    std::lock_guard lock(mutex_);
    OpenStream* stream = Find(handle);
    if (!stream) return ERR_INVALID_HANDLE;
    if (!stream->canRead) return ERR_ACCESS_DENIED;
    const std::vector<unsigned char>& bytes = stream->contents->bytes;
    const size_t position = static_cast<size_t>(stream->position);
    // The position can lie past the end after a Seek, or after Create truncated the stream through
    // its name; this also keeps the subtraction below from wrapping.
    if (position >= bytes.size() || count == 0) return 0;
    if (!buffer) return ERR_INVALID_PARAMETER;
    // With 10 bytes, position 8 and count 5, this moves 2 and leaves the position at 10.
    const size_t moved = std::min<size_t>(count, bytes.size() - position);
    std::memcpy(buffer, bytes.data() + position, moved);
    stream->position += static_cast<int32_t>(moved);
    return static_cast<int32_t>(moved);
}

int32_t MemoryStore::Seek(StreamHandle handle, int32_t offset, int32_t origin)
{
    std::lock_guard lock(mutex_);
    OpenStream* stream = Find(handle);
    if (!stream) return ERR_INVALID_HANDLE;
    int64_t base = 0;
    switch (origin) {
    case IO_SEEK_SET: base = 0; break;
    case IO_SEEK_CUR: base = stream->position; break;
    case IO_SEEK_END: base = static_cast<int64_t>(stream->contents->bytes.size()); break;
    default: return ERR_INVALID_PARAMETER;
    }
    // Two 32-bit values cannot overflow this sum. With 100 bytes, IO_SEEK_END and offset -10 give
    // 90; a target past the end is accepted and the stream grows only when written there.
    const int64_t target = base + offset;
    if (target < 0 || target > kLargestSize) return ERR_SEEK_FAILED;
    stream->position = static_cast<int32_t>(target);
    return stream->position;
}

int32_t MemoryStore::Delete(const char* name)
{
    if (!IsValidName(name)) return ERR_INVALID_PARAMETER;
    std::lock_guard lock(mutex_);
    const auto found = names_.find(name);
    if (found == names_.end()) return ERR_FILE_NOT_FOUND;
    if (found->second->readOnly) return ERR_ACCESS_DENIED;
    // Only the name goes: open handles keep the contents through their shared pointers, and a
    // later Create of this name starts separate contents.
    names_.erase(found);
    return 0;
}
