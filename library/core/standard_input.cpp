/*
 * Reads standard input to its end into an anonymous memory file, once per process, and hands each
 * caller that same descriptor set back to the start. A failure is kept as well, and later callers
 * get the same reason.
 */
#include "standard_input.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>

namespace {

struct Copy {
    int fd = -1;
    std::string problem;
};

Copy MakeCopy()
{
    Copy copy;
    copy.fd = memfd_create("standard input", MFD_CLOEXEC);
    if (copy.fd < 0) {
        copy.problem = std::strerror(errno);
        return copy;
    }
    char buffer[1 << 16];
    for (;;) {
        ssize_t got = read(STDIN_FILENO, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got == 0) return copy;
        // A short write counts as a failure, and the partial copy is closed so that no reader
        // takes it for the whole input.
        if (got < 0 || write(copy.fd, buffer, static_cast<size_t>(got)) != got) {
            copy.problem = std::strerror(errno);
            close(copy.fd);
            copy.fd = -1;
            return copy;
        }
    }
}

} // namespace

int StandardInputCopy(const char*& problem)
{
    static std::once_flag once;
    static Copy copy;
    std::call_once(once, [] { copy = MakeCopy(); });
    problem = copy.problem.c_str();
    if (copy.fd >= 0 && lseek(copy.fd, 0, SEEK_SET) != 0) {
        problem = std::strerror(errno);
        return -1;
    }
    return copy.fd;
}
