#include "output_file.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "document_names.h"
#include "unfinished_outputs.h"

#include <utility>

namespace {

constexpr const char* kExists = "exists";
constexpr mode_t kNewFileMode = 0666;     // narrowed by the umask, as for any new file
constexpr mode_t kPrivateMode = 0600;     // until the mode of the file it replaces is set
constexpr int kHiddenNameTries = 16;      // a clash of random names is next to impossible

std::string HiddenName(const std::string& name) { return unfinished_outputs::HiddenName(name); }

// What a file that is not a regular file is, for a refusal.
const char* KindOf(mode_t mode)
{
    if (S_ISLNK(mode)) return "a symbolic link";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    if (S_ISSOCK(mode)) return "a socket";
    return "not a regular file";
}

// The folder part and the last element of a path.
std::pair<std::string, std::string> SplitPath(const std::string& path)
{
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return {".", path};
    return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

bool WriteAll(int fd, const char* bytes, size_t count)
{
    while (count > 0) {
        ssize_t n = write(fd, bytes, count);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes += n;
        count -= static_cast<size_t>(n);
    }
    return true;
}

// Copies the whole of `from` (from its start) to `to`.
bool CopyAll(int from, int to)
{
    char buffer[1 << 16];
    for (off_t at = 0;;) {
        ssize_t n = pread(from, buffer, sizeof buffer, at);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) return true;
        if (!WriteAll(to, buffer, static_cast<size_t>(n))) return false;
        at += n;
    }
}

void CloseIfOpen(int& fd)
{
    if (fd >= 0) close(fd);
    fd = -1;
}

} // namespace

OutputFile::~OutputFile() { Abort(); }

std::string OutputFile::Failure(const std::string& what)
{
    errorNumber_ = errno;
    systemReason_ = std::strerror(errorNumber_);
    Abort();
    return what;
}

std::string OutputFile::Exists()
{
    Abort();
    errorNumber_ = EEXIST;
    systemReason_.clear();
    return kExists;
}

std::string OutputFile::Create(const std::string& destination, bool replace, mode_t mostBits)
{
    Abort();
    errorNumber_ = 0;
    mostBits_ = mostBits;
    return Resolve(LocalPath(destination), replace);
}

std::string OutputFile::CreateForDescriptor(int fd)
{
    Abort();
    errorNumber_ = 0;
    if (fd < 0) errno = EBADF;
    const int target = fd < 0 ? -1 : fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (target < 0) return Failure("cannot write to descriptor " + std::to_string(fd));
    return OpenInPlace(target);
}

std::string OutputFile::CreateIn(int folder, const std::string& name, bool replace, mode_t mostBits)
{
    Abort();
    errorNumber_ = 0;
    mostBits_ = mostBits;
    name_ = name;
    if (name_.empty() || name_ == "." || name_ == ".." || name_.find('/') != std::string::npos) return "is a folder";
    folder_ = fcntl(folder, F_DUPFD_CLOEXEC, 0);
    if (folder_ < 0) return Failure("cannot create it");
    return CheckPlanned(name, replace);
}

std::string OutputFile::CheckPlanned(const std::string& name, bool replace)
{
    struct stat there {};
    if (fstatat(folder_, name.c_str(), &there, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT) return MakeFile(nullptr);
        return Failure("cannot look at it");
    }
    if (S_ISDIR(there.st_mode)) return "is a folder";
    if (!S_ISREG(there.st_mode))
        return std::string("is ") + KindOf(there.st_mode) + ", and an output named after its source is only ever "
                                                            "written as a file of its own";
    if (there.st_uid != geteuid())
        return "belongs to another user (uid " + std::to_string(there.st_uid) +
               "), and an output named after its source replaces only the user's own files";
    if (!replace) return Exists();
    return MakeFile(&there);
}

std::string OutputFile::Resolve(const std::string& path, bool replace)
{
    struct stat link {};
    if (lstat(path.c_str(), &link) != 0) {
        if (errno == ENOENT) return MakeFileBeside(path, nullptr);
        return Failure("cannot look at it");
    }
    if (S_ISLNK(link.st_mode)) return ResolveLink(path, replace);
    if (S_ISDIR(link.st_mode)) return "is a folder";
    if (!S_ISREG(link.st_mode)) return OpenSpecialFile(path.c_str(), O_NOFOLLOW);
    if (!replace) return Exists();
    return MakeFileBeside(path, &link);
}

// The kernel follows the link (and so applies its rules for links in sticky
// folders); the file it reaches is then found again by its own folder and name.
std::string OutputFile::ResolveLink(const std::string& path, bool replace)
{
    int reached = open(path.c_str(), O_PATH | O_CLOEXEC);
    if (reached < 0) {
        if (errno == ENOENT) return replace ? "is a symbolic link to nothing" : Exists();
        return Failure("cannot follow its symbolic link");
    }
    struct stat named {};
    const std::string self = "/proc/self/fd/" + std::to_string(reached);
    std::string problem;
    if (fstat(reached, &named) != 0) {
        problem = Failure("cannot look at the file it links to");
    } else if (S_ISDIR(named.st_mode)) {
        problem = "is a folder";
    } else if (!S_ISREG(named.st_mode)) {
        problem = OpenSpecialFile(self.c_str(), 0);
    } else if (!replace) {
        problem = Exists();
    } else {
        char real[PATH_MAX + 1];
        ssize_t length = readlink(self.c_str(), real, PATH_MAX);
        if (length <= 0) problem = Failure("cannot find the file it links to");
        else problem = MakeFileBeside(std::string(real, static_cast<size_t>(length)), &named);
        struct stat found {};
        if (problem.empty() && (fstatat(folder_, name_.c_str(), &found, AT_SYMLINK_NOFOLLOW) != 0 ||
                                !SameFile(found, named))) {
            Abort();
            problem = "changed while it was opened; try again";
        }
    }
    close(reached);
    return problem;
}

// A FIFO or a device, opened for writing without waiting for a reader and
// then written as any descriptor is.
std::string OutputFile::OpenSpecialFile(const char* path, int flags)
{
    // No O_CREAT: a name that is no longer there is not made here.
    int target = open(path, O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC | flags);
    if (target < 0) {
        if (errno == ENXIO) return Failure("is a FIFO that nothing reads (a reader opens it first)");
        return Failure("cannot open it for writing");
    }
    struct stat opened {};
    const int status = fcntl(target, F_GETFL);
    if (fstat(target, &opened) != 0 || S_ISREG(opened.st_mode) || status < 0 ||
        fcntl(target, F_SETFL, status & ~O_NONBLOCK) != 0) {
        close(target);
        return "changed while it was opened; try again";
    }
    return OpenInPlace(target);
}

std::string OutputFile::MakeFileBeside(const std::string& path, const struct stat* replaced)
{
    auto [folder, name] = SplitPath(path);
    name_ = name;
    if (name_.empty() || name_ == "." || name_ == "..") return "is a folder";
    folder_ = open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (folder_ < 0) return Failure("cannot create it");
    return MakeFile(replaced);
}

std::string OutputFile::MakeFile(const struct stat* replaced)
{
    unfinished_outputs::RemoveAbandoned(folder_);
    replace_ = replaced != nullptr;
    const mode_t mode = replaced ? kPrivateMode : kNewFileMode & mostBits_;
    fd_ = openat(folder_, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, mode);
    if (fd_ >= 0) {
        kind_ = Kind::Unnamed;
        // Held to the end, so that a hidden name it may take on the way is known to be in use.
        if (flock(fd_, LOCK_EX) != 0) return Failure("cannot create it");
    } else if (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL) {
        // The file system keeps no file without a name.
        if (std::string problem = MakeNamedFile(mode); !problem.empty()) return problem;
    } else {
        return Failure("cannot create it");
    }
    return Adopt(replaced);
}

// The new file takes the identity of the one it replaces: its owner and group
// where the process may give them (as root), and its mode, within mostBits.
std::string OutputFile::Adopt(const struct stat* replaced)
{
    struct stat made {};
    if (fstat(fd_, &made) != 0) return Failure("cannot create it");
    device_ = made.st_dev;
    inode_ = made.st_ino;
    if (!replaced) return "";
    // A source that not everybody may read goes to no other owner.
    const bool ownerMayRead = (mostBits_ & S_IROTH) != 0;
    if (ownerMayRead && (replaced->st_uid != made.st_uid || replaced->st_gid != made.st_gid) &&
        fchown(fd_, replaced->st_uid, replaced->st_gid) != 0 && errno != EPERM)
        return Failure("cannot give it the owner of the file it replaces");
    if (fchmod(fd_, replaced->st_mode & 07777 & mostBits_) != 0)
        return Failure("cannot give it the mode of the file it replaces");
    return "";
}

std::string OutputFile::MakeNamedFile(mode_t mode)
{
    kind_ = Kind::Named;
    for (int attempt = 0; attempt < kHiddenNameTries; ++attempt) {
        hidden_ = HiddenName(name_);
        if (hidden_.empty()) return Failure("cannot make a random name");
        record_ = unfinished_outputs::Name(folder_, hidden_, [&] {
            fd_ = openat(folder_, hidden_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
            return fd_ >= 0;
        });
        if (record_ == 0) {
            if (errno != EEXIST) return Failure("cannot create it");
            continue;
        }
        // Held to the end; a later run that finds the name unheld knows its writer is gone.
        if (flock(fd_, LOCK_EX) != 0) return Failure("cannot create it");
        struct stat made {};
        if (fstat(fd_, &made) == 0) {
            device_ = made.st_dev;
            inode_ = made.st_ino;
        }
        if (StillOurs(hidden_)) return "";
        // Taken for an abandoned file and removed before the lock was ours: another name.
        unfinished_outputs::Finish(record_, [] { return true; });
        record_ = 0;
        CloseIfOpen(fd_);
    }
    return "cannot find a free hidden name beside it";
}

std::string OutputFile::OpenInPlace(int target)
{
    kind_ = Kind::InPlace;
    target_ = target;
    fd_ = memfd_create("output", MFD_CLOEXEC);
    if (fd_ < 0) return Failure("cannot make room for it in memory");
    return "";
}

std::string OutputFile::Commit()
{
    std::string problem;
    switch (kind_) {
    case Kind::Unnamed: problem = CommitUnnamed(); break;
    case Kind::Named: problem = CommitNamed(); break;
    case Kind::InPlace: problem = CommitInPlace(); break;
    case Kind::None: return "was not made";
    }
    if (problem.empty()) Abort(); // nothing is left to undo: this lets go of the rest
    return problem;
}

bool OutputFile::LinkUnnamed(int holder, const std::string& name) const
{
    if (linkat(holder, "", folder_, name.c_str(), AT_EMPTY_PATH) == 0) return true;
    if (errno != ENOENT && errno != EPERM) return false;
    // Without the privilege that AT_EMPTY_PATH needs, the link goes through
    // the process's own view of the descriptor.
    const std::string self = "/proc/self/fd/" + std::to_string(holder);
    return linkat(AT_FDCWD, self.c_str(), folder_, name.c_str(), AT_SYMLINK_FOLLOW) == 0;
}

std::string OutputFile::CommitUnnamed()
{
    if (fsync(fd_) != 0) return Failure("cannot write it to the disk");
    // The file is closed, and its close checked, before it has a name; a
    // second descriptor keeps it until then.
    int holder = dup(fd_);
    if (holder < 0) return Failure("cannot close it");
    int closed = close(fd_);
    fd_ = holder;
    if (closed != 0) return Failure("cannot close it");
    if (!replace_) {
        if (LinkUnnamed(holder, name_)) return "";
        if (errno == EEXIST) return Exists(); // taken in the meantime; the file there stays as it was
        return Failure("cannot give it its name");
    }
    // A link cannot replace a file: the file takes a hidden name, which a
    // rename then moves over the one it replaces.
    for (int attempt = 0; attempt < kHiddenNameTries && record_ == 0; ++attempt) {
        hidden_ = HiddenName(name_);
        record_ = unfinished_outputs::Name(folder_, hidden_, [&] { return LinkUnnamed(holder, hidden_); });
        if (record_ == 0 && errno != EEXIST) return Failure("cannot give it its name");
    }
    if (record_ == 0) return "cannot find a free hidden name beside it";
    if (!unfinished_outputs::Finish(record_, [&] { return renameat(folder_, hidden_.c_str(), folder_, name_.c_str()) == 0; }))
        return Failure("cannot give it its name");
    record_ = 0;
    return "";
}

bool OutputFile::StillOurs(const std::string& name) const
{
    struct stat there {};
    return fstatat(folder_, name.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0 && there.st_dev == device_ &&
           there.st_ino == inode_;
}

std::string OutputFile::CommitNamed()
{
    if (fsync(fd_) != 0) return Failure("cannot write it to the disk");
    int closed = close(fd_);
    fd_ = -1;
    if (closed != 0) return Failure("cannot close it");
    if (!StillOurs(hidden_)) {
        // Someone who may write the folder put another file under the hidden
        // name: that one is theirs, and stays.
        unfinished_outputs::Finish(record_, [] { return true; });
        record_ = 0;
        const std::string text = "its unfinished file " + hidden_ + " was replaced by someone else";
        Abort();
        return text;
    }
    const bool moved = unfinished_outputs::Finish(record_, [&] {
        if (replace_) return renameat(folder_, hidden_.c_str(), folder_, name_.c_str()) == 0;
        return MoveWithoutReplacing();
    });
    if (moved) {
        record_ = 0;
        return "";
    }
    if (errno == EEXIST) return Exists();
    return Failure("cannot give it its name");
}

// A rename that refuses to replace; where the file system has none (FUSE),
// a second link, which also refuses a name that is taken, and the first one
// removed.
bool OutputFile::MoveWithoutReplacing() const
{
    if (renameat2(folder_, hidden_.c_str(), folder_, name_.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return false;
    if (linkat(folder_, hidden_.c_str(), folder_, name_.c_str(), 0) != 0) return false;
    unlinkat(folder_, hidden_.c_str(), 0);
    return true;
}

std::string OutputFile::CommitInPlace()
{
    if (!CopyAll(fd_, target_)) return Failure("cannot write it");
    int closed = close(target_);
    target_ = -1;
    if (closed != 0) return Failure("cannot close it");
    return "";
}

void OutputFile::Abort()
{
    CloseIfOpen(fd_);
    if (record_ != 0) {
        const int saved = errno; // the cause of a failure outlives the cleaning up
        unfinished_outputs::Finish(record_, [&] {
            if (StillOurs(hidden_)) unlinkat(folder_, hidden_.c_str(), 0);
            return true;
        });
        errno = saved;
        record_ = 0;
    }
    CloseIfOpen(folder_);
    CloseIfOpen(target_);
    kind_ = Kind::None;
    replace_ = false;
    hidden_.clear();
}
