#include "descriptor_streams.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>

#include "lumpda_status.h"

namespace DescriptorStreams {

namespace {

// Handles are positive; descriptors start at 0.
int DescriptorOf(StreamHandle handle) { return handle - 1; }

StreamHandle Create(const char*, int32_t, int32_t, const char*, uint32_t) { return ERR_CREATE_FAILED; }
StreamHandle Open(const char*, int32_t, int32_t, const char*, uint32_t) { return ERR_OPEN_FAILED; }
int32_t Delete(const char*, int32_t) { return 0; }
int32_t Close(StreamHandle) { return 0; }

int32_t Write(StreamHandle handle, const void* buffer, uint32_t count)
{
    const char* bytes = static_cast<const char*>(buffer);
    while (count > 0) {
        ssize_t n = write(DescriptorOf(handle), bytes, count);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == ENOSPC || errno == EDQUOT)) return ERR_DISK_FULL;
        if (n <= 0) return ERR_WRITE_FAILED;
        bytes += n;
        count -= static_cast<uint32_t>(n);
    }
    return 0;
}

int32_t Read(StreamHandle handle, void* buffer, uint32_t count)
{
    for (;;) {
        ssize_t n = read(DescriptorOf(handle), buffer, std::min<uint32_t>(count, INT32_MAX));
        if (n < 0 && errno == EINTR) continue;
        return n < 0 ? ERR_READ_FAILED : static_cast<int32_t>(n);
    }
}

int32_t Seek(StreamHandle handle, int32_t offset, int32_t origin)
{
    const int whence = origin == IO_SEEK_CUR ? SEEK_CUR : origin == IO_SEEK_END ? SEEK_END : SEEK_SET;
    off_t reached = lseek(DescriptorOf(handle), offset, whence);
    return reached < 0 || reached > INT32_MAX ? ERR_SEEK_FAILED : static_cast<int32_t>(reached);
}

const IOFns kTable = {IOFNS_VERSION, Create, Delete, Open, Close, Write, Read, Seek, {}};

} // namespace

StreamHandle HandleOf(int fd) { return fd + 1; }

const IOFns& Table() { return kTable; }

} // namespace DescriptorStreams
