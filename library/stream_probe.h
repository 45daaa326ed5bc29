// Counts the stream bytes the driver passes over while it reads page data.
//
// The driver hands out a page's payload without its framing, so the number
// of data chunks shows only in how far the stream moves: each chunk costs its
// four-digit length, and the sequence ends with a one-byte end-of-data mark.
// The probe sits between the instance and its own stream table (LumPdaSetIOFns,
// the host's way to watch or replace stream access) and follows the position.
// One probe per thread at a time; the driver calls it on the host's thread.
#pragma once

#include <cstdint>

#include "lumpda.h"

class StreamProbe {
public:
    StreamProbe();
    ~StreamProbe();
    StreamProbe(const StreamProbe&) = delete;
    StreamProbe& operator=(const StreamProbe&) = delete;

    // Puts the probe in front of the instance's stream table; before document open.
    void Install(PdaInstance instance);
    // The next read begins the page data.
    void StartCounting();
    // Chunks passed over since StartCounting, given the payload bytes delivered.
    int32_t ChunksPassed(int64_t payloadBytes) const;

    // The probe's stream operations, forwarding to the table it replaced.
    static int32_t Read(StreamHandle handle, void* buffer, uint32_t count);
    static int32_t Seek(StreamHandle handle, int32_t offset, int32_t origin);

private:
    IOFns base_{};
    int64_t position_ = 0;
    int64_t start_ = -1;
    bool counting_ = false;
};
