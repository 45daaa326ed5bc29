/*
 * Runs a caller's write function on the descriptor of an Output and commits only after it returns,
 * so an exception skips the Commit. WriteAll is a loop for putting bytes into such a descriptor,
 * and system failures become an Error with the system's code.
 */
#include "output_step.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <sys/uio.h>
#include <unistd.h>

#include "lumpda.hpp"
#include "lumpda_status.h"

using namespace lumpda;

namespace {

void MakeFoldersFor(const std::string& path)
{
    std::filesystem::path folder = std::filesystem::path(path).parent_path();
    // A bare name such as "out.pda" has no parent, and there is no folder to make.
    if (folder.empty()) return;
    std::error_code failure;
    std::filesystem::create_directories(folder, failure);
    if (failure)
        throw Error(ERR_CREATE_FAILED, DisplayName(path), "cannot make its folder", failure.message(),
                            failure.value());
}

} // namespace

void WriteOutput(const std::string& name, bool replace, const std::function<void(int fd)>& write, unsigned mostBits)
{
    // The folders come first, since the Output is opened for a name inside them.
    MakeFoldersFor(LocalPath(name));
    Output output(name, {.replace = replace}, mostBits);
    write(output.descriptor());
    output.Commit();
}

void WriteOutputTo(int target, const std::string& name, const std::function<void(int fd)>& write)
{
    Output output = Output::ForDescriptor(target, DisplayName(name));
    write(output.descriptor());
    output.Commit();
}

void WriteAll(int fd, std::span<const uint8_t> bytes, const std::string& name) { WriteAll(fd, bytes, {}, name); }

void WriteAll(int fd, std::span<const uint8_t> first, std::span<const uint8_t> second, const std::string& name)
{
    while (!first.empty() || !second.empty()) {
        iovec pieces[2] = {{const_cast<uint8_t*>(first.data()), first.size()},
                           {const_cast<uint8_t*>(second.data()), second.size()}};
        ssize_t written = ::writev(fd, pieces, 2);
        // Interrupted before anything was written: both pieces are unchanged and the same call is
        // repeated.
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
            // A write of 0 bytes sets no errno; it is reported as a full device, so the loop
            // cannot spin without progress.
            int failure = written < 0 ? errno : ENOSPC;
            throw Error(ERR_WRITE_FAILED, DisplayName(name), "cannot write it", std::strerror(failure), failure);
        }
        // A short write may end in either piece: with pieces of 10 and 100 bytes and 30 written,
        // the first is used up and the second loses 20.
        const size_t fromFirst = std::min(first.size(), static_cast<size_t>(written));
        first = first.subspan(fromFirst);
        second = second.subspan(static_cast<size_t>(written) - fromFirst);
    }
}
