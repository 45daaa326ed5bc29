/*
 * Gathers standard input into an anonymous memory file the first time it is needed and gives that
 * one descriptor to every later request. OpenNamedDocument and StandInForDash both draw on it, and
 * turn a failed copy into a thrown error.
 */
#include "standard_input.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>

namespace {

struct Copy {
    int fd = -1;
    std::string problem;
};

Copy Failed(Copy copy)
{
    // Taken before close, which may change errno.
    copy.problem = std::strerror(errno);
    if (copy.fd >= 0) close(copy.fd);
    copy.fd = -1;
    return copy;
}

Copy MakeCopy()
{
    Copy copy;
    copy.fd = memfd_create("standard input", MFD_CLOEXEC);
    if (copy.fd < 0) return Failed(copy);
    char buffer[1 << 16];
    for (;;) {
        ssize_t got = read(STDIN_FILENO, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        // At the end of the input the offset stands after the last byte written, so it goes back
        // to 0.
        if (got == 0) return lseek(copy.fd, 0, SEEK_SET) == 0 ? copy : Failed(copy);
        if (got < 0 || write(copy.fd, buffer, static_cast<size_t>(got)) != got) return Failed(copy);
    }
}

lumpda::Error StandardInputFailure(const char* problem)
{
    return lumpda::Error(ERR_READ_FAILED, kStandardInputName, "cannot read standard input", problem);
}

} // namespace

int StandardInputCopy(const char*& problem)
{
    static std::once_flag once;
    static Copy copy;
    // A failure is kept as well: later calls get the same -1 and reason without reading again.
    std::call_once(once, [] { copy = MakeCopy(); });
    problem = copy.problem.c_str();
    return copy.fd;
}

lumpda::Document OpenNamedDocument(const std::string& name)
{
    if (!NamesStandardInput(name)) return lumpda::Document(name);
    const char* problem = nullptr;
    const int fd = StandardInputCopy(problem);
    if (fd < 0) throw StandardInputFailure(problem);
    return lumpda::Document::FromDescriptor(fd, name);
}

void StandInForDash(const std::vector<std::string>& inputs, lumpda::ConversionOptions& options)
{
    options.output = {kStandardOutputName, STDOUT_FILENO};
    // Standard input is left unread unless an input names it, so a command with only files does
    // not wait on it.
    if (std::find(inputs.begin(), inputs.end(), kStandardInputName) == inputs.end()) return;
    const char* problem = nullptr;
    const int fd = StandardInputCopy(problem);
    if (fd < 0) throw StandardInputFailure(problem);
    options.input = {kStandardInputName, fd};
}
