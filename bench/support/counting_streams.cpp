/*
 * Puts counting wrappers between the driver and an instance's own stream functions. Each wrapper
 * passes its arguments and result through unchanged, so the driver behaves as before. The saved
 * functions and the counters are shared by the whole program, and nothing here resets the counters
 * between instances.
 */
#include "counting_streams.h"

namespace {
StreamCallCounts counts;
IOFns inner{};

StreamHandle CountCreate(const char* name, int32_t reserved, int32_t user, const char* base, uint32_t attributes)
{
    ++counts.creates;
    return inner.Create(name, reserved, user, base, attributes);
}

int32_t CountDelete(const char* name, int32_t reserved) { return inner.Delete(name, reserved); }

StreamHandle CountOpen(const char* name, int32_t reserved, int32_t user, const char* baseUrl, uint32_t mode)
{
    ++counts.opens;
    return inner.Open(name, reserved, user, baseUrl, mode);
}

int32_t CountClose(StreamHandle handle)
{
    ++counts.closes;
    return inner.Close(handle);
}

int32_t CountWrite(StreamHandle handle, const void* buffer, uint32_t count)
{
    ++counts.writes;
    // Adds the bytes requested, whatever the inner write returns.
    counts.bytesWritten += count;
    return inner.Write(handle, buffer, count);
}

int32_t CountRead(StreamHandle handle, void* buffer, uint32_t count)
{
    ++counts.reads;
    const int32_t got = inner.Read(handle, buffer, count);
    // A negative result is a failure and must not lower the total.
    if (got > 0) counts.bytesRead += got;
    return got;
}

int32_t CountSeek(StreamHandle handle, int32_t offset, int32_t origin)
{
    ++counts.seeks;
    return inner.Seek(handle, offset, origin);
}

const IOFns kCountingTable = {IOFNS_VERSION, CountCreate, CountDelete, CountOpen, CountClose,
                              CountWrite,    CountRead,   CountSeek,   {}};
} // namespace

void InstallCountingStreams(PdaInstance instance)
{
    // The instance's own table must be saved before it is replaced, since the wrappers call
    // through it.
    LumPdaGetIOFns(instance, &inner);
    LumPdaSetIOFns(instance, &kCountingTable);
}

StreamCallCounts& CountedStreamCalls() { return counts; }
