/*
 * Implements the stream callbacks over one process-wide volume, which is a map of files by name
 * and a growing list of streams. Create and open append a stream and hand out its handle; the
 * calls that take a handle resolve it through OpenStream, which refuses closed and out-of-range
 * ones. A stream holds its file's name and its own position rather than a pointer, so reads and
 * writes look up the current bytes each time. Reset empties both containers.
 */
#include "memory_volume.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <map>

#include "lumpda_status.h"

namespace memory_volume {
namespace {

// Keeps a runaway seek-and-write from asking for gigabytes.
constexpr int64_t kLargestFile = 16 << 20;

struct Stream {
    std::string name;
    int64_t position = 0;
    bool writable = false;
    bool open = false;
};

struct Volume {
    std::map<std::string, Bytes> files;
    // A handle is its stream's index plus 1; closed slots are never reused,
    // so a stale handle is refused instead of reaching another stream.
    std::vector<Stream> streams;
};

Volume& TheVolume()
{
    static Volume volume;
    return volume;
}

Stream* OpenStream(StreamHandle handle)
{
    auto& streams = TheVolume().streams;
    // The first stream has index 0 and handle 1, so 0 and negative values name no stream.
    if (handle <= 0 || static_cast<size_t>(handle) > streams.size()) return nullptr;
    Stream& stream = streams[static_cast<size_t>(handle) - 1];
    return stream.open ? &stream : nullptr;
}

StreamHandle AddStream(const char* name, bool writable)
{
    auto& streams = TheVolume().streams;
    if (streams.size() >= INT32_MAX) return ERR_IO_FAILURE;
    streams.push_back(Stream{name, 0, writable, true});
    return static_cast<StreamHandle>(streams.size());
}

StreamHandle VolumeCreate(const char* name, int32_t, int32_t, const char*, uint32_t attributes)
{
    auto& files = TheVolume().files;
    // This test precedes the clear, so a refused create leaves the existing bytes alone; without
    // IO_CREATE_NEW an existing file is emptied.
    if ((attributes & IO_CREATE_NEW) && files.count(name)) return ERR_CREATE_FAILED;
    files[name].clear();
    return AddStream(name, (attributes & IO_CREATE_READONLY) == 0);
}

int32_t VolumeDelete(const char* name, int32_t)
{
    return TheVolume().files.erase(name) ? 0 : ERR_FILE_NOT_FOUND;
}

StreamHandle VolumeOpen(const char* name, int32_t, int32_t, const char*, uint32_t mode)
{
    if (!TheVolume().files.count(name)) return ERR_OPEN_FAILED;
    return AddStream(name, (mode & 3) != IO_OPEN_READ);
}

int32_t VolumeClose(StreamHandle handle)
{
    Stream* stream = OpenStream(handle);
    if (!stream) return ERR_INVALID_HANDLE;
    stream->open = false;
    return 0;
}

int32_t VolumeWrite(StreamHandle handle, const void* buffer, uint32_t count)
{
    Stream* stream = OpenStream(handle);
    if (!stream) return ERR_INVALID_HANDLE;
    if (!stream->writable) return ERR_ACCESS_DENIED;
    Bytes& file = TheVolume().files[stream->name];
    // Summed in 64 bits, since the position may be near INT32_MAX and the count near 4 GiB.
    int64_t end = stream->position + count;
    if (end > kLargestFile) return ERR_DISK_FULL;
    // Writing past the end fills the gap with zeros: 3 bytes at position 10 of a 4-byte file make
    // it 13 bytes long, with bytes 4 to 9 zero.
    if (static_cast<size_t>(end) > file.size()) file.resize(static_cast<size_t>(end));
    if (count) std::memcpy(file.data() + stream->position, buffer, count);
    stream->position = end;
    return 0;
}

int32_t VolumeRead(StreamHandle handle, void* buffer, uint32_t count)
{
    Stream* stream = OpenStream(handle);
    if (!stream) return ERR_INVALID_HANDLE;
    const Bytes& file = TheVolume().files[stream->name];
    // A seek may have left the position beyond the end, which must count as nothing available, not
    // as a negative length. With 10 bytes in the file, position 8 and a count of 5, 2 bytes move.
    int64_t available = std::max<int64_t>(0, static_cast<int64_t>(file.size()) - stream->position);
    int64_t moved = std::min<int64_t>({available, count, INT32_MAX});
    if (moved) std::memcpy(buffer, file.data() + stream->position, static_cast<size_t>(moved));
    stream->position += moved;
    return static_cast<int32_t>(moved);
}

int32_t VolumeSeek(StreamHandle handle, int32_t offset, int32_t origin)
{
    Stream* stream = OpenStream(handle);
    if (!stream) return ERR_INVALID_HANDLE;
    int64_t base = 0;
    if (origin == IO_SEEK_CUR) base = stream->position;
    else if (origin == IO_SEEK_END) base = static_cast<int64_t>(TheVolume().files[stream->name].size());
    else if (origin != IO_SEEK_SET) return ERR_INVALID_PARAMETER;
    int64_t target = base + offset;
    // The position is also the return value, so it must fit a non-negative int32_t; positions
    // beyond the end of the file are allowed.
    if (target < 0 || target > INT32_MAX) return ERR_SEEK_FAILED;
    stream->position = target;
    return static_cast<int32_t>(target);
}

constexpr IOFns kTable = {IOFNS_VERSION, VolumeCreate, VolumeDelete, VolumeOpen, VolumeClose,
                          VolumeWrite,   VolumeRead,   VolumeSeek,   {}};

} // namespace

const IOFns& StreamTable() { return kTable; }

// Handles start again at 1 afterwards, so one kept from before could reach a new stream.
void Reset()
{
    TheVolume().files.clear();
    TheVolume().streams.clear();
}

void PutFile(const std::string& name, Bytes bytes) { TheVolume().files[name] = std::move(bytes); }

// The pointer survives the adding of other files, since std::map does not move its elements, but
// not the deletion of this file or a Reset.
const Bytes* FindFile(const std::string& name)
{
    auto found = TheVolume().files.find(name);
    return found == TheVolume().files.end() ? nullptr : &found->second;
}

int OpenStreamCount()
{
    const auto& streams = TheVolume().streams;
    return static_cast<int>(std::count_if(streams.begin(), streams.end(), [](const Stream& s) { return s.open; }));
}

} // namespace memory_volume
