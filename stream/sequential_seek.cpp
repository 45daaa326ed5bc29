#include "sequential_seek.h"

#include <algorithm>

#include "internet_library.h"
#include "internet_streams.h"
#include "lumpda_iofns.h"
#include "stream_record.h"

namespace {

constexpr int32_t kSeekPieceSize = 8192;

// Reads and discards until the stream reaches target or its data ends.
int32_t ReadAheadTo(StreamRecord* record, int64_t target)
{
    char scratch[kSeekPieceSize];
    InternetFields& net = record->internet;
    while (net.readPosition < target) {
        const int64_t piece = std::min<int64_t>(kSeekPieceSize, target - net.readPosition);
        if (InternetStreamRead(record, scratch, static_cast<uint32_t>(piece)) <= 0) break;
    }
    return net.readPosition;
}

// Reads to the end of the data and remembers its length. Only a read that
// delivers nothing marks the end: a short read in the middle is not the end.
bool FindLength(StreamRecord* record)
{
    char scratch[kSeekPieceSize];
    InternetFields& net = record->internet;
    for (;;) {
        const int32_t n = InternetStreamRead(record, scratch, kSeekPieceSize);
        if (n < 0) return false;
        if (n == 0) break;
    }
    net.knownLength = net.readPosition;
    return true;
}

// Closes the resource and opens the stream's URL again in its session, at
// position 0. When that fails the stream is lost: it has no resource left.
bool ReopenResource(StreamRecord* record)
{
    InternetFields& net = record->internet;
    auto* closeHandle = InternetEntry<decltype(LumNetCloseHandle)>(net.library, LUMNET_CLOSE_HANDLE_ENTRY);
    auto* openUrl = InternetEntry<decltype(LumNetOpenUrl)>(net.library, LUMNET_OPEN_URL_ENTRY);
    if (!closeHandle || !openUrl || !net.resource) return false;
    closeHandle(net.resource);
    net.resource = openUrl(net.session, record->streamName);
    net.readPosition = 0;
    net.lost = net.resource == nullptr;
    return !net.lost;
}

int32_t MoveTo(StreamRecord* record, int64_t target)
{
    if (target < 0) return record->internet.readPosition;
    if (target < record->internet.readPosition && !ReopenResource(record)) return -1;
    return ReadAheadTo(record, target);
}

} // namespace

int32_t SeekByReading(StreamRecord* record, int32_t offset, int32_t origin)
{
    InternetFields& net = record->internet;
    switch (origin) {
    case IO_SEEK_CUR: return MoveTo(record, int64_t{net.readPosition} + offset);
    case IO_SEEK_END:
        if (net.knownLength == 0 && !FindLength(record)) return -1;
        return MoveTo(record, int64_t{net.knownLength} + offset);
    default: return MoveTo(record, offset);
    }
}
