// An output laid down whole or not at all. Its bytes go through a descriptor
// made for it and never opened again by name, so that nobody who can write
// the folder can redirect them; it takes its final name only once it is
// complete and on the disk.
//
//   OutputFile output;
//   if (std::string problem = output.Create("scan.pda", replace); !problem.empty()) ... "scan.pda: " + problem
//   write through output.descriptor() (a stream table over it, libtiff's
//   client procedures, a FILE of a dup of it); never close it
//   if (std::string problem = output.Commit(); !problem.empty()) ... nothing is left
//   (an OutputFile that goes without Commit leaves nothing either)
//
// Who chose the name decides what may be there. A name the user gave (Create):
//   - a new name: a file without a name in the folder (O_TMPFILE), linked
//     under the name at the end; where the file system cannot keep a file
//     without a name, a hidden file of a name nobody can guess, created
//     exclusively and renamed at the end (and removed by
//     unfinished_outputs::RemoveAllAndStop when a signal stops the program,
//     or by a later output in the folder when the program was killed);
//   - an existing regular file, or a symbolic link to one: refused unless
//     `replace`; the file is replaced whole, and keeps its mode (within
//     `mostBits`), owner and group (as far as the process may give them, and
//     only where `mostBits` lets everybody read it: else it becomes the
//     running user's); a link stays a link and
//     the file it names is replaced; the link is followed as the kernel
//     follows it (so a link that the sticky-folder rule forbids stays closed);
//   - an existing file of another kind (a FIFO, a device), and a caller's
//     descriptor (CreateForDescriptor): written in place at the end, the
//     bytes gathered in memory until then, so that the writer can seek; a
//     FIFO opened without waiting, so that one that nobody reads is refused
//     at once;
//   - a folder, or a link to nothing: refused.
// A name the program planned (CreateIn: after a source, under a mirrored
// folder) is only ever a file of this user's: a link, a FIFO, a device or
// another user's file under it is refused, and never opened.
//
// `mostBits` caps the permission bits of the output (new or replacing), so
// that it is never more readable than what it is made from.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>

class OutputFile {
public:
    OutputFile() = default;
    ~OutputFile(); // Abort() unless committed
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Opens the output for the destination the user named: a path or a
    // file:// name. "" or why not, as "exists".
    std::string Create(const std::string& destination, bool replace, mode_t mostBits = 07777);
    // Opens an output that Commit writes to a duplicate of the descriptor,
    // at its offset, as write(2) does. "" or why not.
    std::string CreateForDescriptor(int fd);
    // Opens the output under a name the program planned, in the open folder
    // (which stays the caller's). "" or why not.
    std::string CreateIn(int folder, const std::string& name, bool replace, mode_t mostBits = 07777);

    // Open for reading and writing, seekable, at offset 0 when made.
    int descriptor() const { return fd_; }

    // Flushes the file to the disk, closes it and gives it its name (or
    // copies the gathered bytes to the destination written in place). "" or
    // why not; after a failure nothing is left of it, and a file it was to
    // replace stays as it was.
    std::string Commit();

    // Leaves nothing of the output.
    void Abort();

    // The system's error number behind the last problem, or 0; EEXIST when
    // the destination exists and is not to be replaced.
    int errorNumber() const { return errorNumber_; }
    // The system's words for the failed call behind the last problem ("No
    // such file or directory"); "" where no call failed (an output that exists).
    const std::string& systemReason() const { return systemReason_; }

private:
    enum class Kind { None, Unnamed, Named, InPlace };

    std::string Resolve(const std::string& path, bool replace);
    std::string ResolveLink(const std::string& path, bool replace);
    std::string CheckPlanned(const std::string& name, bool replace);
    std::string MakeFileBeside(const std::string& path, const struct stat* replaced);
    std::string MakeFile(const struct stat* replaced);
    std::string MakeNamedFile(mode_t mode);
    std::string Adopt(const struct stat* replaced);
    std::string OpenInPlace(int target);
    std::string OpenSpecialFile(const char* path, int flags);
    std::string CommitUnnamed();
    std::string CommitNamed();
    std::string CommitInPlace();
    bool LinkUnnamed(int holder, const std::string& name) const;
    bool StillOurs(const std::string& name) const;
    bool MoveWithoutReplacing() const;
    std::string Failure(const std::string& what);
    std::string Exists();

    Kind kind_ = Kind::None;
    int fd_ = -1;
    int folder_ = -1;      // the final name's folder (unnamed and named files)
    std::string name_;     // the final name in it
    std::string hidden_;   // a named file's name while it is unfinished
    uint64_t record_ = 0;  // its entry in unfinished_outputs
    dev_t device_ = 0;     // what fd_ is, to find it again under hidden_
    ino_t inode_ = 0;
    bool replace_ = false; // the final name holds a file to replace
    int target_ = -1;      // a destination written in place, the output's own descriptor of it
    mode_t mostBits_ = 07777;
    int errorNumber_ = 0;
    std::string systemReason_;
};
