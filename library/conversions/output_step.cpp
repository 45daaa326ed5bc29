#include "output_step.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include "display_name.h"
#include "document_names.h"
#include "lumpda.hpp"
#include "lumpda_batch.hpp"
#include "lumpda_status.h"
#include "output_file.h"
#include "output_folders.h"
#include "output_records.h"

namespace {

// The part of a planned output's name below its root.
std::string BelowRoot(const OutputPlace& place)
{
    if (place.root.empty()) return place.name;
    std::string below = place.name.substr(std::min(place.root.size(), place.name.size()));
    while (!below.empty() && below.front() == '/') below.erase(0, 1);
    return below;
}

// The folders an output the user named needs, made as the user named them.
void MakeFoldersFor(const std::string& path)
{
    if (path == kStandardOutputName) return;
    std::filesystem::path folder = std::filesystem::path(path).parent_path();
    if (folder.empty()) return;
    std::error_code failure;
    std::filesystem::create_directories(folder, failure);
    if (failure)
        throw lumpda::Error(ERR_CREATE_FAILED, DisplayName(path), "cannot make its folder", failure.message(),
                            failure.value());
}

lumpda::Error CreateFailure(const std::string& name, const std::string& problem, const std::string& reason, int number)
{
    return lumpda::Error(ERR_CREATE_FAILED, DisplayName(name), problem, reason, number);
}

// The output there, taken meanwhile by another run, was made from the same:
// its record now describes it.
bool MadeMeanwhileFromTheSame(int folder, const std::string& name, const std::string& key)
{
    struct stat there {};
    if (fstatat(folder, name.c_str(), &there, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(there.st_mode) ||
        there.st_uid != geteuid() || RecordOf(folder, name, there, key, false) != Recorded::Same)
        return false;
    int fd = openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    const bool recorded = WriteRecord(folder, name, fd, key).empty();
    close(fd);
    return recorded;
}

} // namespace

std::vector<std::string> OutputPlace::PlannedFolders() const
{
    std::vector<std::string> folders;
    const std::string below = BelowRoot(*this);
    for (size_t start = 0, slash; (slash = below.find('/', start)) != std::string::npos; start = slash + 1)
        if (slash > start) folders.push_back(below.substr(start, slash - start));
    return folders;
}

std::string OutputPlace::FileName() const { return BelowRoot(*this).substr(BelowRoot(*this).rfind('/') + 1); }

bool WriteOutput(const OutputPlace& place, const OutputWriting& how, const std::function<void(int fd)>& write)
{
    if (place.named) {
        WriteOutput(place.name, how.replace, write);
        return true;
    }
    OutputFolders folders;
    if (std::string problem = folders.Open(LocalPath(place.root), place.PlannedFolders(), true); !problem.empty()) {
        folders.RemoveMadeIfEmpty();
        throw CreateFailure(folders.failedAt(), problem, folders.systemReason(), folders.errorNumber());
    }
    const std::string name = place.FileName();
    OutputFile output;
    try {
        if (std::string problem = output.CreateIn(folders.folder(), name, how.replace, how.mostBits); !problem.empty())
            throw CreateFailure(place.name, problem, output.systemReason(), output.errorNumber());
        write(output.descriptor());
        if (!how.madeFrom.empty())
            if (std::string problem = WriteRecord(folders.folder(), name, output.descriptor(), how.madeFrom);
                !problem.empty())
                throw CreateFailure(place.name, problem, "", 0);
        if (std::string problem = output.Commit(); !problem.empty()) {
            if (output.errorNumber() == EEXIST && !how.madeFrom.empty() &&
                MadeMeanwhileFromTheSame(folders.folder(), name, how.madeFrom))
                return false;
            throw lumpda::Error(ERR_WRITE_FAILED, DisplayName(place.name), problem, output.systemReason(),
                                output.errorNumber());
        }
    } catch (...) {
        output.Abort();
        folders.RemoveMadeIfEmpty();
        throw;
    }
    return true;
}

OutputState StateOf(const OutputPlace& place, const std::string& madeFrom)
{
    if (place.named) return lumpda::OutputIsComplete(place.name) ? OutputState::Complete : OutputState::Missing;
    OutputFolders folders;
    if (!folders.Open(LocalPath(place.root), place.PlannedFolders(), false).empty()) return OutputState::Missing;
    const std::string name = place.FileName();
    struct stat there {};
    if (fstatat(folders.folder(), name.c_str(), &there, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(there.st_mode))
        return OutputState::Missing;
    if (there.st_uid != geteuid()) return OutputState::Missing; // refused when it is written
    if (madeFrom.empty()) return OutputState::Complete;
    switch (RecordOf(folders.folder(), name, there, madeFrom)) {
    case Recorded::Nothing:
    case Recorded::Same: return OutputState::Complete;
    case Recorded::Other: break;
    }
    return OutputState::MadeFromOther;
}

void WriteOutput(const std::string& name, bool replace, const std::function<void(int fd)>& write)
{
    const std::string path = LocalPath(name);
    MakeFoldersFor(path);
    OutputFile output;
    if (std::string problem = output.Create(path, replace); !problem.empty())
        throw CreateFailure(name, problem, output.systemReason(), output.errorNumber());
    write(output.descriptor());
    if (std::string problem = output.Commit(); !problem.empty())
        throw lumpda::Error(ERR_WRITE_FAILED, DisplayName(name), problem, output.systemReason(), output.errorNumber());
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
