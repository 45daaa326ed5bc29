/*
 * Wraps positional system calls for document streams, turning their failures into the library's
 * status codes and retrying transfers that a signal interrupts.
 */
#include "descriptor_streams.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>

#include "lumpda_status.h"

namespace DescriptorStreams {

int32_t ReadAt(int fd, int64_t offset, void* buffer, uint32_t count)
{
    for (;;) {
        // Capped so that the number read fits the int32_t result; a single read may return fewer
        // bytes than asked.
        ssize_t n = pread(fd, buffer, std::min<uint32_t>(count, INT32_MAX), static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR) continue;
        return n < 0 ? ERR_READ_FAILED : static_cast<int32_t>(n);
    }
}

int32_t WriteAt(int fd, int64_t offset, const void* buffer, uint32_t count)
{
    const char* bytes = static_cast<const char*>(buffer);
    // pwrite may take only part of the bytes, so the loop moves on by what was written.
    while (count > 0) {
        ssize_t n = pwrite(fd, bytes, count, static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == ENOSPC || errno == EDQUOT)) return ERR_DISK_FULL;
        // Zero counts as failure too, since retrying without progress might never end.
        if (n <= 0) return ERR_WRITE_FAILED;
        bytes += n;
        offset += n;
        count -= static_cast<uint32_t>(n);
    }
    return 0;
}

int64_t OffsetOf(int fd)
{
    const off_t offset = lseek(fd, 0, SEEK_CUR);
    return offset < 0 ? ERR_SEEK_FAILED : offset;
}

int64_t SizeFrom(int fd, int64_t start)
{
    struct stat file {};
    if (fstat(fd, &file) != 0) return ERR_SEEK_FAILED;
    // A start past the end of the file gives 0, not a negative size.
    return std::max<int64_t>(0, file.st_size - start);
}

bool WritableInPlace(int fd)
{
    const int flags = fcntl(fd, F_GETFL);
    return flags >= 0 && !(flags & O_APPEND) && lseek(fd, 0, SEEK_CUR) >= 0;
}

void MoveTo(int fd, int64_t offset) { lseek(fd, static_cast<off_t>(offset), SEEK_SET); }

} // namespace DescriptorStreams
