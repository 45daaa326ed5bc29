/*
 * Duplicates the caller's descriptor and probes it with a seek: if that works the duplicate is
 * kept until destruction, otherwise it is drained into memory and closed at once.
 */
#include "descriptor_input.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "lumpda.hpp"

namespace {

constexpr size_t kGatherPiece = size_t{1} << 16;

// Reads the descriptor from its offset to its end: 0, or the system's error number.
int Gather(int fd, std::vector<uint8_t>& bytes)
{
    for (;;) {
        const size_t had = bytes.size();
        bytes.resize(had + kGatherPiece);
        const ssize_t got = read(fd, bytes.data() + had, kGatherPiece);
        // Saved before the resize, which may change errno.
        const int failure = errno;
        // Drops the room not filled: 100 bytes read of the 65536 asked for leave had + 100, end or
        // failure leaves had.
        bytes.resize(had + static_cast<size_t>(got > 0 ? got : 0));
        if (got < 0 && failure == EINTR) continue;
        if (got <= 0) return got < 0 ? failure : 0;
    }
}

} // namespace

DescriptorInput::DescriptorInput(int fd, const std::string& shown)
{
    using lumpda::Error;
    const int kept = fd < 0 ? -1 : fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (kept < 0)
        throw Error(ERR_INVALID_PARAMETER, shown, "cannot read descriptor " + std::to_string(fd),
                    std::strerror(fd < 0 ? EBADF : errno), fd < 0 ? EBADF : errno);
    if (lseek(kept, 0, SEEK_CUR) >= 0) {
        duplicate_ = kept;
        return;
    }
    int failure = 0;
    try {
        failure = Gather(kept, gathered_);
    } catch (const std::bad_alloc&) {
        // The destructor does not run when a constructor throws, so the duplicate is closed by
        // hand.
        close(kept);
        throw Error(ERR_NO_MEMORY, shown, "cannot hold its bytes in memory");
    }
    close(kept);
    if (failure != 0) throw Error(ERR_READ_FAILED, shown, "cannot read it", std::strerror(failure), failure);
}

DescriptorInput::~DescriptorInput()
{
    if (duplicate_ >= 0) close(duplicate_);
}
