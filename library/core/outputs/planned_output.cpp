// Outputs whose names the program planned: their folders walked from the
// folder the user chose, only the user's own files under their names, and
// the record of what each was made from.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "display_name.h"
#include "document_names.h"
#include "lumpda.hpp"
#include "output_file.h"
#include "output_folders.h"
#include "output_records.h"

namespace lumpda {

namespace {

// The part of the output's name below its root.
std::string BelowRoot(const PlannedOutput& output)
{
    // Without a root the whole name counts as lying below it.
    if (output.root.empty()) return output.name;
    // The root is cut off by its length and not compared, so the name has to begin with it: root
    // "out" and name "out/a/b.pda" leave "/a/b.pda", and the loop then drops the slash. The min
    // keeps substr from throwing when the name is shorter than the root.
    std::string below = output.name.substr(std::min(output.root.size(), output.name.size()));
    while (!below.empty() && below.front() == '/') below.erase(0, 1);
    return below;
}

std::vector<std::string> FoldersBelowRoot(const PlannedOutput& output)
{
    std::vector<std::string> folders;
    const std::string below = BelowRoot(output);
    // The text after the last slash is left for FileNameOf, and empty pieces between doubled
    // slashes are dropped: "a//b/c.pda" gives "a" and "b".
    for (size_t start = 0, slash; (slash = below.find('/', start)) != std::string::npos; start = slash + 1)
        if (slash > start) folders.push_back(below.substr(start, slash - start));
    return folders;
}

std::string FileNameOf(const PlannedOutput& output)
{
    const std::string below = BelowRoot(output);
    // Without a slash rfind gives npos, and npos + 1 wraps to 0, so the whole text is the file
    // name.
    return below.substr(below.rfind('/') + 1);
}

// The output there, taken meanwhile by another run, was made from the same:
// its record now describes it.
bool MadeMeanwhileFromTheSame(int folder, const std::string& name, const std::string& key)
{
    struct stat there {};
    if (fstatat(folder, name.c_str(), &there, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(there.st_mode) ||
        there.st_uid != geteuid() || RecordOf(folder, name, there, key, false) != Recorded::Same)
        return false;
    // The name may have changed hands since it was looked at: O_NOFOLLOW refuses a link there, and
    // O_NONBLOCK keeps the open from waiting on a pipe.
    int fd = openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    const bool recorded = WriteRecord(folder, name, fd, key).empty();
    close(fd);
    return recorded;
}

} // namespace

// Returns true when this call's output was committed, false when another run's output made from
// the same stays in its place; failures throw.
bool WritePlannedOutput(const PlannedOutput& place, const PlannedWriting& how, const std::function<void(int fd)>& write)
{
    OutputFolders folders;
    // This walk comes before the try block, so its failure has to remove the folders already made
    // by itself.
    if (std::string problem = folders.Open(LocalPath(place.root), FoldersBelowRoot(place), true); !problem.empty()) {
        folders.RemoveMadeIfEmpty();
        throw Error(ERR_CREATE_FAILED, DisplayName(folders.failedAt()), problem, folders.systemReason(),
                    folders.errorNumber());
    }
    const std::string name = FileNameOf(place);
    OutputFile output;
    // Another run made the same output under the name first: theirs stays.
    auto takenMeanwhileFromTheSame = [&] {
        return output.errorNumber() == EEXIST && !how.madeFrom.empty() &&
               MadeMeanwhileFromTheSame(folders.folder(), name, how.madeFrom);
    };
    try {
        if (std::string problem = output.CreateIn(folders.folder(), name, how.replace, how.mostBits); !problem.empty()) {
            if (takenMeanwhileFromTheSame()) return false;
            throw Error(ERR_CREATE_FAILED, DisplayName(place.name), problem, output.systemReason(), output.errorNumber());
        }
        write(output.descriptor());
        // The record comes before Commit, so that an output whose record fails is aborted and not
        // committed without one. foundDamage is asked only here, after write has returned, when it
        // can know what the writing met.
        if (!how.madeFrom.empty())
            if (std::string problem = WriteRecord(folders.folder(), name, output.descriptor(), how.madeFrom,
                                                  how.foundDamage && how.foundDamage());
                !problem.empty())
                throw Error(ERR_CREATE_FAILED, DisplayName(place.name), problem);
        // The name can also be taken between CreateIn and Commit, so the same test is made again
        // here.
        if (std::string problem = output.Commit(); !problem.empty()) {
            if (takenMeanwhileFromTheSame()) return false;
            throw Error(ERR_WRITE_FAILED, DisplayName(place.name), problem, output.systemReason(), output.errorNumber());
        }
    } catch (...) {
        // Exceptions thrown by the caller's write arrive here too. Abort goes first, since a
        // folder that still holds the unfinished file is not empty.
        output.Abort();
        folders.RemoveMadeIfEmpty();
        throw;
    }
    return true;
}

PlannedState StateOfPlannedOutput(const PlannedOutput& place, const std::string& madeFrom)
{
    OutputFolders folders;
    // A folder that cannot be opened, for whatever reason, counts as a missing output.
    if (!folders.Open(LocalPath(place.root), FoldersBelowRoot(place), false).empty()) return PlannedState::Missing;
    const std::string name = FileNameOf(place);
    struct stat there {};
    if (fstatat(folders.folder(), name.c_str(), &there, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(there.st_mode))
        return PlannedState::Missing;
    if (there.st_uid != geteuid()) return PlannedState::Missing; // refused when it is written
    // A caller that does not say what the output is made from gets an answer from the file's
    // presence alone.
    if (madeFrom.empty()) return PlannedState::Complete;
    switch (RecordOf(folders.folder(), name, there, madeFrom)) {
    // A file for which RecordOf finds nothing is accepted like one made from the same; only a
    // differing record gives MadeFromOther.
    case Recorded::Nothing:
    case Recorded::Same: return PlannedState::Complete;
    case Recorded::Damaged: return PlannedState::Damaged;
    case Recorded::Other: break;
    }
    return PlannedState::MadeFromOther;
}

} // namespace lumpda
