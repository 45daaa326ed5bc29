/*
 * Follows the position in an instance's stream by putting its own read and seek functions in front
 * of the installed ones, and works out from it how many chunk lengths were read. Install must come
 * before the reads, and the first read after StartCounting marks the start. The static functions
 * find their probe through a thread-local pointer, so reads must run on the thread that made the
 * probe.
 */
#include "stream_probe.h"

#include "driver_table.h"

namespace {

constexpr int64_t kChunkLengthWidth = 4;
constexpr int64_t kEndOfDataMarkSize = 1;

thread_local StreamProbe* activeProbe = nullptr;

} // namespace

StreamProbe::StreamProbe() { activeProbe = this; }

StreamProbe::~StreamProbe()
{
    if (activeProbe == this) activeProbe = nullptr;
}

void StreamProbe::Install(PdaInstance instance)
{
    Driver().GetIOFns(instance, &base_);
    IOFns probed = base_;
    probed.Read = &StreamProbe::Read;
    probed.Seek = &StreamProbe::Seek;
    Driver().SetIOFns(instance, &probed);
}

void StreamProbe::StartCounting()
{
    counting_ = true;
    start_ = -1;
}

int32_t StreamProbe::ChunksPassed(int64_t payloadBytes) const
{
    if (start_ < 0) return 0;
    // What was read beyond the payload and the end mark is chunk lengths: 1013 bytes passed for a
    // payload of 1000 leave 12, so 3 chunks.
    int64_t framing = position_ - start_ - payloadBytes - kEndOfDataMarkSize;
    return framing > 0 ? static_cast<int32_t>(framing / kChunkLengthWidth) : 0;
}

int32_t StreamProbe::Read(StreamHandle handle, void* buffer, uint32_t count)
{
    StreamProbe* probe = activeProbe;
    if (!probe || !probe->base_.Read) return ERR_INVALID_HANDLE;
    if (probe->counting_ && probe->start_ < 0) probe->start_ = probe->position_;
    int32_t got = probe->base_.Read(handle, buffer, count);
    if (got > 0) probe->position_ += got;
    return got;
}

int32_t StreamProbe::Seek(StreamHandle handle, int32_t offset, int32_t origin)
{
    StreamProbe* probe = activeProbe;
    if (!probe || !probe->base_.Seek) return ERR_INVALID_HANDLE;
    int32_t reached = probe->base_.Seek(handle, offset, origin);
    if (reached >= 0) probe->position_ = reached;
    return reached;
}
