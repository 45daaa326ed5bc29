#include "watched_streams.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstring>
#include <mutex>
#include <unordered_map>

#include "descriptor_streams.h"
#include "driver_table.h"

namespace {

// Enough for a page header record in its longest accepted layout.
constexpr size_t kHeadBytes = 64;

// One stream the library's table handed out.
struct WatchedStream {
    StreamWatch* watch;
    StreamHandle baseHandle; // the replaced table's handle; unused for a document the library holds
    // A document in memory or through a descriptor: where the stream is, and
    // for a descriptor the offset that is the document's first byte.
    int64_t position = 0;
    int64_t start = 0;
};

// True when the library itself holds the document's bytes or descriptor,
// so that no stream of the replaced table is involved.
bool Held(const StreamWatch& watch) { return watch.memory || watch.descriptor >= 0; }

// The number of bytes the stream holds from its start.
int64_t HeldSize(const WatchedStream& stream)
{
    const StreamWatch& watch = *stream.watch;
    if (watch.memory) return static_cast<int64_t>(watch.memory->size());
    return DescriptorStreams::SizeFrom(watch.descriptor, stream.start);
}

thread_local StreamWatch* openingWatch = nullptr;

// Handles are the library's own, so that a memory stream needs no handle of
// the replaced table; the records live until the driver closes the stream.
class StreamRegistry {
public:
    StreamHandle Add(const WatchedStream& stream)
    {
        StreamHandle handle = next_.fetch_add(1, std::memory_order_relaxed);
        std::lock_guard lock(mutex_);
        streams_.emplace(handle, stream);
        return handle;
    }
    // The record of a live handle, or null. The driver uses a stream on one
    // thread at a time, so the record may be used after the lock is let go.
    WatchedStream* Find(StreamHandle handle)
    {
        std::lock_guard lock(mutex_);
        auto it = streams_.find(handle);
        return it == streams_.end() ? nullptr : &it->second;
    }
    void Remove(StreamHandle handle)
    {
        std::lock_guard lock(mutex_);
        streams_.erase(handle);
    }

private:
    std::atomic<StreamHandle> next_{1};
    std::mutex mutex_;
    std::unordered_map<StreamHandle, WatchedStream> streams_;
};

StreamRegistry& Registry()
{
    // Never destroyed: a host may close documents from its own static destructors.
    static StreamRegistry* registry = new StreamRegistry;
    return *registry;
}

void KeepHead(StreamWatch& watch, const void* bytes, int32_t count)
{
    if (watch.head.size() >= kHeadBytes || watch.position != static_cast<int64_t>(watch.head.size())) return;
    size_t take = std::min(kHeadBytes - watch.head.size(), static_cast<size_t>(count));
    const auto* first = static_cast<const uint8_t*>(bytes);
    watch.head.insert(watch.head.end(), first, first + take);
}

StreamHandle Opened(StreamHandle baseHandle)
{
    if (baseHandle < 0) return baseHandle;
    return Registry().Add({openingWatch, baseHandle});
}

// A stream of a document the library holds; a descriptor's from its offset now.
StreamHandle OpenedHeld(StreamWatch& watch)
{
    WatchedStream stream{&watch, 0};
    if (watch.descriptor >= 0) {
        stream.start = DescriptorStreams::OffsetOf(watch.descriptor);
        if (stream.start < 0) return static_cast<StreamHandle>(stream.start);
    }
    return Registry().Add(stream);
}

StreamHandle WatchedCreate(const char* name, int32_t reserved, int32_t user, const char* base, uint32_t attributes)
{
    StreamWatch* watch = openingWatch;
    if (!watch) return ERR_INVALID_HANDLE;
    if (watch->memory) watch->memory->clear();
    if (Held(*watch)) return OpenedHeld(*watch);
    return Opened(watch->base.Create(name, reserved, user, base, attributes));
}

StreamHandle WatchedOpen(const char* name, int32_t reserved, int32_t user, const char* base, uint32_t mode)
{
    StreamWatch* watch = openingWatch;
    if (!watch) return ERR_INVALID_HANDLE;
    if (Held(*watch)) return OpenedHeld(*watch);
    return Opened(watch->base.Open(name, reserved, user, base, mode));
}

int32_t WatchedDelete(const char* name, int32_t reserved)
{
    StreamWatch* watch = openingWatch;
    if (!watch) return ERR_INVALID_HANDLE;
    if (watch->memory) watch->memory->clear();
    if (Held(*watch)) return 0; // the owner drops what it made
    return watch->base.Delete(name, reserved);
}

int32_t WatchedClose(StreamHandle handle)
{
    WatchedStream* stream = Registry().Find(handle);
    if (!stream) return ERR_INVALID_HANDLE;
    int32_t status = Held(*stream->watch) ? 0 : stream->watch->base.Close(stream->baseHandle);
    Registry().Remove(handle);
    return status;
}

int32_t WatchedRead(StreamHandle handle, void* buffer, uint32_t count)
{
    WatchedStream* stream = Registry().Find(handle);
    if (!stream) return ERR_INVALID_HANDLE;
    StreamWatch& watch = *stream->watch;
    int32_t got = 0;
    if (watch.memory) {
        const std::vector<uint8_t>& bytes = *watch.memory;
        int64_t available = std::max<int64_t>(0, static_cast<int64_t>(bytes.size()) - stream->position);
        got = static_cast<int32_t>(std::min<int64_t>({available, count, INT32_MAX}));
        if (got > 0) std::memcpy(buffer, bytes.data() + stream->position, static_cast<size_t>(got));
        stream->position += got;
    } else if (watch.descriptor >= 0) {
        got = DescriptorStreams::ReadAt(watch.descriptor, stream->start + stream->position, buffer, count);
        if (got > 0) stream->position += got;
    } else {
        got = watch.base.Read(stream->baseHandle, buffer, count);
    }
    if (got > 0) {
        KeepHead(watch, buffer, got);
        watch.chunks.Feed(watch.head, watch.position, static_cast<const uint8_t*>(buffer), static_cast<size_t>(got));
        watch.position += got;
    }
    return got;
}

int32_t WatchedWrite(StreamHandle handle, const void* buffer, uint32_t count)
{
    WatchedStream* stream = Registry().Find(handle);
    if (!stream) return ERR_INVALID_HANDLE;
    StreamWatch& watch = *stream->watch;
    if (watch.descriptor >= 0) {
        int32_t status = DescriptorStreams::WriteAt(watch.descriptor, stream->start + stream->position, buffer, count);
        if (status == 0) stream->position += count;
        watch.position = stream->position;
        watch.end = std::max(watch.end, stream->start + stream->position);
        return status;
    }
    if (!watch.memory) {
        int32_t status = watch.base.Write(stream->baseHandle, buffer, count);
        if (status == 0) watch.position += count;
        return status;
    }
    std::vector<uint8_t>& bytes = *watch.memory;
    const uint64_t end = static_cast<uint64_t>(stream->position) + count;
    if (end > INT32_MAX) return ERR_DISK_FULL;
    try {
        if (end > bytes.size()) bytes.resize(end);
    } catch (const std::bad_alloc&) {
        return ERR_NO_MEMORY;
    }
    if (count) std::memcpy(bytes.data() + stream->position, buffer, count);
    stream->position = static_cast<int64_t>(end);
    watch.position = stream->position;
    return 0;
}

int32_t WatchedSeek(StreamHandle handle, int32_t offset, int32_t origin)
{
    WatchedStream* stream = Registry().Find(handle);
    if (!stream) return ERR_INVALID_HANDLE;
    StreamWatch& watch = *stream->watch;
    int64_t reached = 0;
    if (Held(watch)) {
        if (origin != IO_SEEK_SET && origin != IO_SEEK_CUR && origin != IO_SEEK_END) return ERR_INVALID_PARAMETER;
        const int64_t from = origin == IO_SEEK_CUR ? stream->position : origin == IO_SEEK_END ? HeldSize(*stream) : 0;
        if (from < 0) return static_cast<int32_t>(from);
        reached = from + offset;
        if (reached < 0 || reached > INT32_MAX) return ERR_SEEK_FAILED;
        stream->position = reached;
    } else {
        reached = watch.base.Seek(stream->baseHandle, offset, origin);
        if (reached < 0) return static_cast<int32_t>(reached);
    }
    watch.position = reached;
    return static_cast<int32_t>(reached);
}

} // namespace

void WatchStreams(PdaInstance instance, StreamWatch& watch)
{
    Driver().GetIOFns(instance, &watch.base);
    IOFns watched{};
    watched.version = IOFNS_VERSION;
    watched.Create = WatchedCreate;
    watched.Delete = WatchedDelete;
    watched.Open = WatchedOpen;
    watched.Close = WatchedClose;
    watched.Write = WatchedWrite;
    watched.Read = WatchedRead;
    watched.Seek = WatchedSeek;
    Driver().SetIOFns(instance, &watched);
}

OpeningWith::OpeningWith(StreamWatch& watch) : previous_(openingWatch) { openingWatch = &watch; }

OpeningWith::~OpeningWith() { openingWatch = previous_; }
