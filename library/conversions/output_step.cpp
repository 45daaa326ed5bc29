#include "output_step.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <sys/uio.h>
#include <unistd.h>

#include "display_name.h"
#include "document_names.h"
#include "lumpda.hpp"
#include "lumpda_status.h"
#include "output_file.h"

namespace {

void MakeFoldersFor(const std::string& path)
{
    std::filesystem::path folder = std::filesystem::path(path).parent_path();
    if (folder.empty()) return;
    std::error_code failure;
    std::filesystem::create_directories(folder, failure);
    if (failure)
        throw lumpda::Error(ERR_CREATE_FAILED, DisplayName(path), "cannot make its folder", failure.message(),
                            failure.value());
}

// Writes into the output, made as `problem` says ("" when it was), then commits it.
void WriteInto(OutputFile& output, const std::string& problem, const std::string& name,
               const std::function<void(int fd)>& write)
{
    if (!problem.empty())
        throw lumpda::Error(ERR_CREATE_FAILED, DisplayName(name), problem, output.systemReason(), output.errorNumber());
    write(output.descriptor());
    if (std::string failure = output.Commit(); !failure.empty())
        throw lumpda::Error(ERR_WRITE_FAILED, DisplayName(name), failure, output.systemReason(), output.errorNumber());
}

} // namespace

void WriteOutput(const std::string& name, bool replace, const std::function<void(int fd)>& write)
{
    const std::string path = LocalPath(name);
    MakeFoldersFor(path);
    OutputFile output;
    WriteInto(output, output.Create(path, replace), name, write);
}

void WriteOutputTo(int target, const std::string& name, const std::function<void(int fd)>& write)
{
    OutputFile output;
    WriteInto(output, output.CreateForDescriptor(target), name, write);
}

void WriteAll(int fd, std::span<const uint8_t> bytes, const std::string& name) { WriteAll(fd, bytes, {}, name); }

void WriteAll(int fd, std::span<const uint8_t> first, std::span<const uint8_t> second, const std::string& name)
{
    while (!first.empty() || !second.empty()) {
        iovec pieces[2] = {{const_cast<uint8_t*>(first.data()), first.size()},
                           {const_cast<uint8_t*>(second.data()), second.size()}};
        ssize_t written = ::writev(fd, pieces, 2);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
            int failure = written < 0 ? errno : ENOSPC;
            throw lumpda::Error(ERR_WRITE_FAILED, DisplayName(name), "cannot write it", std::strerror(failure), failure);
        }
        const size_t fromFirst = std::min(first.size(), static_cast<size_t>(written));
        first = first.subspan(fromFirst);
        second = second.subspan(static_cast<size_t>(written) - fromFirst);
    }
}
