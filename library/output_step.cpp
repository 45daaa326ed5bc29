/*
 * Produces an output file in steps: the name becomes a local path, its folders are made, and the
 * caller's function fills a temporary file through a bare descriptor. The order is prepare, open,
 * write, sync, close, commit, and a failure at one step throws before the next, so Commit is
 * reached only once the data is synced and closed without error. WriteAll pushes a whole buffer
 * through such a descriptor.
 */
#include "output_step.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <unistd.h>

#include "document_names.h"
#include "lumpda.hpp"
#include "lumpda_status.h"
#include "output_file.h"

namespace {

class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor()
    {
        if (fd_ >= 0) close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }
    // Closes it; the errno of a failure, else 0.
    int Close()
    {
        int failed = close(fd_) == 0 ? 0 : errno;
        // Cleared even when close failed, so that the destructor does not close a number that may
        // by then belong to another file.
        fd_ = -1;
        return failed;
    }

private:
    int fd_;
};

void MakeFoldersFor(const std::string& path)
{
    std::filesystem::path folder = std::filesystem::path(path).parent_path();
    if (folder.empty()) return;
    std::error_code failure;
    std::filesystem::create_directories(folder, failure);
    if (failure)
        throw lumpda::Error(ERR_CREATE_FAILED, path, "cannot make its folder", failure.message(), failure.value());
}

} // namespace

void WriteOutput(const std::string& name, bool replace, const std::function<void(int fd)>& write)
{
    const std::string path = LocalPath(name);
    MakeFoldersFor(path);
    OutputFile output;
    if (std::string problem = output.Prepare(path, replace); !problem.empty())
        throw lumpda::Error(ERR_CREATE_FAILED, name, problem);
    // Without O_CREAT the temporary file must already exist after Prepare; O_NOFOLLOW makes the
    // open fail if its last path component is a symbolic link.
    Descriptor fd(open(output.TemporaryPath().c_str(), O_WRONLY | O_TRUNC | O_NOFOLLOW | O_CLOEXEC));
    if (fd.get() < 0) throw lumpda::Error(ERR_CREATE_FAILED, name, "cannot write it", std::strerror(errno), errno);
    write(fd.get());
    if (fsync(fd.get()) != 0) throw lumpda::Error(ERR_WRITE_FAILED, name, "cannot write it", std::strerror(errno), errno);
    if (int failed = fd.Close(); failed != 0)
        throw lumpda::Error(ERR_CLOSE_FAILED, name, "cannot finish it", std::strerror(failed), failed);
    if (std::string problem = output.Commit(); !problem.empty()) throw lumpda::Error(ERR_CREATE_FAILED, name, problem);
}

void WriteAll(int fd, std::span<const uint8_t> bytes, const std::string& name)
{
    while (!bytes.empty()) {
        ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
            // A write that returns 0 sets no errno, so it is reported as a full device.
            int failure = written < 0 ? errno : ENOSPC;
            throw lumpda::Error(ERR_WRITE_FAILED, name, "cannot write it", std::strerror(failure), failure);
        }
        bytes = bytes.subspan(static_cast<size_t>(written));
    }
}
