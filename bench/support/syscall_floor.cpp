/*
 * Runs the shared page layout of floor_layout over bare system calls. DescriptorPort turns each
 * call into true or false, and Finish closes the descriptor and folds both outcomes into 0 or -1
 * with errno.
 */
#include "syscall_floor.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "floor_layout.h"

namespace {
// Plain system calls on one descriptor.
struct DescriptorPort {
    int fd;
    // A partial transfer is a failure here, as the layout code expects all bytes or false.
    bool Write(const void* bytes, size_t count) { return write(fd, bytes, count) == static_cast<ssize_t>(count); }
    bool Read(void* bytes, size_t count) { return read(fd, bytes, count) == static_cast<ssize_t>(count); }
    bool Seek(int64_t offset, floor_layout::From from)
    {
        return lseek(fd, offset, from == floor_layout::From::end ? SEEK_END : SEEK_SET) >= 0;
    }
};

// Closes the file after the transfer and reports one result, keeping the
// transfer's errno (EPROTO for a malformed file).
int Finish(int fd, bool transferred)
{
    // Read before close, which may overwrite errno. A file that ends early makes read return 0
    // without setting errno, so the 0 stored before the transfer becomes EPROTO.
    const int savedErrno = transferred ? 0 : (errno ? errno : EPROTO);
    const bool closed = close(fd) == 0;
    if (!transferred) errno = savedErrno;
    return transferred && closed ? 0 : -1;
}
} // namespace

int FloorWritePage(const char* path, const uint8_t* data, size_t size, size_t hostBuffer)
{
    DescriptorPort port{open(path, O_RDWR | O_CREAT | O_TRUNC, 0644)};
    if (port.fd < 0) return -1;
    errno = 0;
    return Finish(port.fd, floor_layout::WritePageFile(port, data, size, hostBuffer));
}

int FloorReadPage(const char* path, uint8_t* buffer, size_t hostBuffer, std::vector<uint8_t>* copy)
{
    DescriptorPort port{open(path, O_RDONLY)};
    if (port.fd < 0) return -1;
    // Clears any leftover value, which Finish would otherwise report in place of EPROTO.
    errno = 0;
    return Finish(port.fd, floor_layout::ReadPageFile(port, buffer, hostBuffer, copy));
}
