/*
 * Keeps named byte buffers and numbered open streams in one process-wide store and serves them
 * through a table of C functions. Create and open find or make a buffer by name and attach a
 * stream to it; read, write and seek then look that stream up by its handle and move its position.
 * Streams on one buffer see the same bytes, each from its own position. Tests reach the same store
 * directly to plant, inspect and clear buffers and to see how the table was called.
 */
#include "memory_streams.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>

#include "lumpda_status.h"

namespace MemoryStreams {
namespace {

struct OpenStream {
    // Shared with the file map, so a stream keeps its bytes after MemDelete drops the name or
    // MemCreate puts a new buffer under it.
    std::shared_ptr<Bytes> bytes;
    int64_t position = 0;
    bool writable = true;
};

struct Store {
    std::map<std::string, std::shared_ptr<Bytes>> files;
    std::vector<std::unique_ptr<OpenStream>> handles; // handle h is handles[h - 1]
    LastCall lastOpen, lastCreate;
};

Store& TheStore()
{
    static Store store;
    return store;
}

OpenStream* Find(StreamHandle handle)
{
    auto& handles = TheStore().handles;
    if (handle < 1 || static_cast<size_t>(handle) > handles.size()) return nullptr;
    return handles[static_cast<size_t>(handle) - 1].get();
}

StreamHandle Attach(std::shared_ptr<Bytes> bytes, bool writable)
{
    auto stream = std::make_unique<OpenStream>();
    stream->bytes = std::move(bytes);
    stream->writable = writable;
    TheStore().handles.push_back(std::move(stream));
    return static_cast<StreamHandle>(TheStore().handles.size());
}

// Runs before the caller's own checks, so failed calls are counted too. base is kept as a pointer,
// so its text must outlive the record's use.
void Note(LastCall& call, const char* name, int32_t user, const char* base, uint32_t word)
{
    call.name = name ? name : "";
    call.user = user;
    call.base = base;
    call.word = word;
    ++call.calls;
}

StreamHandle MemCreate(const char* name, int32_t, int32_t user, const char* base, uint32_t attributes)
{
    Note(TheStore().lastCreate, name, user, base, attributes);
    auto& files = TheStore().files;
    if ((attributes & IO_CREATE_NEW) && files.count(name)) return ERR_CREATE_FAILED;
    auto bytes = std::make_shared<Bytes>();
    files[name] = bytes;
    return Attach(bytes, true);
}

int32_t MemDelete(const char* name, int32_t) { return TheStore().files.erase(name) ? 0 : ERR_FILE_NOT_FOUND; }

StreamHandle MemOpen(const char* name, int32_t, int32_t user, const char* base, uint32_t mode)
{
    Note(TheStore().lastOpen, name, user, base, mode);
    auto found = TheStore().files.find(name);
    if (found == TheStore().files.end()) return ERR_FILE_NOT_FOUND;
    // Only the low two bits of mode decide access: a value there other than IO_OPEN_READ lets the
    // stream write.
    return Attach(found->second, (mode & 0x3) != IO_OPEN_READ);
}

int32_t MemClose(StreamHandle handle)
{
    if (!Find(handle)) return ERR_INVALID_HANDLE;
    // Empties the slot without removing it: a handle is an index plus one, so erasing slot 0 would
    // make handle 2 reach the third stream.
    TheStore().handles[static_cast<size_t>(handle) - 1].reset();
    return 0;
}

int32_t MemWrite(StreamHandle handle, const void* buffer, uint32_t count)
{
    OpenStream* stream = Find(handle);
    if (!stream) return ERR_INVALID_HANDLE;
    if (!stream->writable) return ERR_ACCESS_DENIED;
    Bytes& bytes = *stream->bytes;
    size_t end = static_cast<size_t>(stream->position) + count;
    // A write past the end fills the gap with zeros: with 3 bytes, position 5 and count 2, the
    // buffer grows to 7 and bytes 3 and 4 are 0.
    if (bytes.size() < end) bytes.resize(end, 0);
    if (count) std::memcpy(bytes.data() + stream->position, buffer, count);
    stream->position = static_cast<int64_t>(end);
    return 0;
}

int32_t MemRead(StreamHandle handle, void* buffer, uint32_t count)
{
    OpenStream* stream = Find(handle);
    if (!stream) return ERR_INVALID_HANDLE;
    const Bytes& bytes = *stream->bytes;
    // A seek may leave the position past the end; that counts as nothing to read. With 10 bytes,
    // position 8 and count 5, 2 bytes move.
    int64_t available = std::max<int64_t>(0, static_cast<int64_t>(bytes.size()) - stream->position);
    auto moved = static_cast<size_t>(std::min<int64_t>(available, count));
    if (moved) std::memcpy(buffer, bytes.data() + stream->position, moved);
    stream->position += static_cast<int64_t>(moved);
    return static_cast<int32_t>(moved);
}

int32_t MemSeek(StreamHandle handle, int32_t offset, int32_t origin)
{
    OpenStream* stream = Find(handle);
    if (!stream) return ERR_INVALID_HANDLE;
    int64_t from = origin == IO_SEEK_SET ? 0
                 : origin == IO_SEEK_CUR ? stream->position
                 : origin == IO_SEEK_END ? static_cast<int64_t>(stream->bytes->size())
                                         : -1;
    // The sum is made in 64 bits, so it can't wrap, and the limit keeps the returned position
    // within int32_t. An unknown origin arrives as -1 and fails; a failed seek leaves the position
    // alone.
    if (from < 0 || from + offset < 0 || from + offset > INT32_MAX) return ERR_SEEK_FAILED;
    stream->position = from + offset;
    return static_cast<int32_t>(stream->position);
}

constexpr IOFns kTable = {IOFNS_VERSION, MemCreate, MemDelete, MemOpen, MemClose, MemWrite, MemRead, MemSeek, {}};

} // namespace

const IOFns& Table() { return kTable; }

void Clear()
{
    Store& store = TheStore();
    store.files.clear();
    store.handles.clear();
    store.lastOpen = {};
    store.lastCreate = {};
}

void Put(const std::string& name, const Bytes& bytes) { TheStore().files[name] = std::make_shared<Bytes>(bytes); }
bool Exists(const std::string& name) { return TheStore().files.count(name) != 0; }

Bytes Get(const std::string& name)
{
    auto found = TheStore().files.find(name);
    return found == TheStore().files.end() ? Bytes{} : *found->second;
}

int OpenCount()
{
    return static_cast<int>(std::count_if(TheStore().handles.begin(), TheStore().handles.end(),
                                           [](const auto& stream) { return stream != nullptr; }));
}

const LastCall& LastOpen() { return TheStore().lastOpen; }
const LastCall& LastCreate() { return TheStore().lastCreate; }

} // namespace MemoryStreams
