#include "output_file.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/mman.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "document_names.h"
#include "unfinished_outputs.h"

namespace {

constexpr const char* kExists = "exists";
constexpr mode_t kNewFileMode = 0666;     // narrowed by the umask, as for any new file
constexpr mode_t kPrivateMode = 0600;     // until the mode of the file it replaces is set
constexpr int kHiddenNameTries = 16;      // a clash of random names is next to impossible
constexpr size_t kRandomBytes = 9;        // 72 bits, 12 characters
constexpr size_t kMaxNameBytes = NAME_MAX;
constexpr size_t kHiddenNameExtra = 1 + 1 + 12 + 4; // ".NAME.RANDOM.tmp"

// ".scan.pda.Xq3_-k9ZpL0a.tmp": hidden, and not to be guessed.
std::string HiddenName(const std::string& name)
{
    static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    unsigned char random[kRandomBytes];
    for (size_t got = 0; got < sizeof random;) {
        ssize_t n = getrandom(random + got, sizeof random - got, 0);
        if (n > 0) got += static_cast<size_t>(n);
        else if (errno != EINTR) return "";
    }
    std::string text;
    for (size_t i = 0; i < sizeof random; i += 3) {
        uint32_t bits = uint32_t{random[i]} << 16 | uint32_t{random[i + 1]} << 8 | random[i + 2];
        for (int shift = 18; shift >= 0; shift -= 6) text += kLetters[(bits >> shift) & 63];
    }
    std::string hidden(1, '.');
    hidden.append(name, 0, kMaxNameBytes - kHiddenNameExtra).append(1, '.').append(text).append(".tmp");
    return hidden;
}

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

std::string OutputFile::Create(const std::string& destination, bool replace)
{
    Abort();
    errorNumber_ = 0;
    if (destination == kStandardOutputName) return OpenInPlace(STDOUT_FILENO, false);
    return Resolve(LocalPath(destination), replace);
}

std::string OutputFile::Resolve(const std::string& path, bool replace)
{
    struct stat link {};
    if (lstat(path.c_str(), &link) != 0) {
        if (errno == ENOENT) return MakeFile(path, nullptr);
        return Failure("cannot look at it");
    }
    struct stat named = link;
    if (S_ISLNK(link.st_mode) && stat(path.c_str(), &named) != 0) {
        if (errno != ENOENT) return Failure("cannot look at the file it links to");
        return replace ? "is a symbolic link to nothing" : Exists();
    }
    if (S_ISDIR(named.st_mode)) return "is a folder";
    if (!S_ISREG(named.st_mode)) {
        // No O_CREAT: a name that is no longer there is not made here.
        int target = open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
        if (target < 0) return Failure("cannot open it for writing");
        struct stat opened {};
        if (fstat(target, &opened) != 0 || S_ISREG(opened.st_mode)) {
            close(target);
            return "changed while it was opened; try again";
        }
        return OpenInPlace(target, true);
    }
    if (!replace) return Exists();
    if (!S_ISLNK(link.st_mode)) return MakeFile(path, &named);
    char* real = realpath(path.c_str(), nullptr);
    if (!real) return Failure("cannot find the file it links to");
    std::string target = real;
    std::free(real);
    return MakeFile(target, &named);
}

std::string OutputFile::MakeFile(const std::string& path, const struct stat* replaced)
{
    size_t slash = path.rfind('/');
    std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    name_ = slash == std::string::npos ? path : path.substr(slash + 1);
    if (name_.empty() || name_ == "." || name_ == "..") return "is a folder";
    folder_ = open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (folder_ < 0) return Failure("cannot create it");
    replace_ = replaced != nullptr;
    const mode_t mode = replaced ? replaced->st_mode & 07777 : kNewFileMode;
    fd_ = openat(folder_, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, replaced ? kPrivateMode : kNewFileMode);
    if (fd_ >= 0) {
        kind_ = Kind::Unnamed;
    } else if (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL) {
        // The file system keeps no file without a name.
        if (std::string problem = MakeNamedFile(replaced ? kPrivateMode : kNewFileMode); !problem.empty())
            return problem;
    } else {
        return Failure("cannot create it");
    }
    struct stat made {};
    if (fstat(fd_, &made) != 0) return Failure("cannot create it");
    device_ = made.st_dev;
    inode_ = made.st_ino;
    if (replaced && fchmod(fd_, mode) != 0) return Failure("cannot give it the mode of the file it replaces");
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
        if (record_ != 0) break;
        if (errno != EEXIST) return Failure("cannot create it");
    }
    if (record_ == 0) return "cannot find a free hidden name beside it";
    return "";
}

std::string OutputFile::OpenInPlace(int target, bool ownsTarget)
{
    kind_ = Kind::InPlace;
    target_ = target;
    ownsTarget_ = ownsTarget;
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
        return renameat2(folder_, hidden_.c_str(), folder_, name_.c_str(), RENAME_NOREPLACE) == 0;
    });
    if (moved) {
        record_ = 0;
        return "";
    }
    if (errno == EEXIST) return Exists();
    return Failure("cannot give it its name");
}

std::string OutputFile::CommitInPlace()
{
    if (!CopyAll(fd_, target_)) return Failure("cannot write it");
    if (ownsTarget_) {
        int closed = close(target_);
        target_ = -1;
        if (closed != 0) return Failure("cannot close it");
    }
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
    if (ownsTarget_) CloseIfOpen(target_);
    target_ = -1;
    ownsTarget_ = false;
    kind_ = Kind::None;
    replace_ = false;
    hidden_.clear();
}
