/*
 * Moves a whole file through one descriptor in 64 KiB pieces, giving up at the first failed call.
 */
#include "plain_syscalls.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>

namespace {
constexpr size_t kPiece = 64 * 1024;
} // namespace

int PlainWriteFile(const char* path, const std::vector<uint8_t>& bytes)
{
    const int fd = open(path, O_WRONLY | O_CREAT | O_EXCL, 0644);
    if (fd < 0) return -1;
    bool written = true;
    for (size_t done = 0; done < bytes.size() && written;) {
        const size_t piece = std::min(kPiece, bytes.size() - done);
        // A short write counts as a failure; it is not resumed.
        written = write(fd, bytes.data() + done, piece) == static_cast<ssize_t>(piece);
        done += piece;
    }
    // close comes first in the condition, so the descriptor is released even after a failed write.
    return close(fd) == 0 && written ? 0 : -1;
}

int64_t PlainReadFile(const char* path)
{
    static thread_local uint8_t buffer[kPiece];
    const int fd = open(path, O_RDONLY);
    if (fd < 0) return -1;
    int64_t total = 0;
    // A short read only adds its count; 0 alone means the end.
    for (ssize_t got; (got = read(fd, buffer, kPiece)) != 0; total += got)
        if (got < 0) {
            close(fd);
            return -1;
        }
    close(fd);
    return total;
}
