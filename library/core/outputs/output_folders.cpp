#include "output_folders.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace {

constexpr mode_t kFolderMode = 0777; // narrowed by the umask, as for any new folder

// Every output on its way through a folder holds a shared lock on it, and a
// folder is removed only under an exclusive one, so that no output of this
// process or another loses the folder it is about to use: an unnamed file
// being written leaves a folder looking empty. A folder the locks cannot be
// taken on (a file system without them) is used but never removed.
// A removal holds its lock for the moment of one rmdir; a lock held longer
// is somebody else's doing, which must not hold the output up.
bool HoldShared(int fd)
{
    constexpr int kAttempts = 100;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        if (flock(fd, LOCK_SH | LOCK_NB) == 0) return true;
        if (errno != EWOULDBLOCK) return false;
        usleep(1000);
    }
    return false;
}

bool HoldAlone(int fd) { return flock(fd, LOCK_EX | LOCK_NB) == 0; }

// True when the folder open at `fd` has been removed since it was opened.
bool Removed(int fd)
{
    struct stat s {};
    return fstat(fd, &s) == 0 && s.st_nlink == 0;
}

// The folder, opened for reading so that it can be locked, else (a folder
// the user may pass but not list) only as a place.
int OpenFolder(int parent, const std::string& name)
{
    int fd = openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0 && errno == EACCES) fd = openat(parent, name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    return fd;
}

// How often a folder removed under an output's feet is made again.
constexpr int kEnterAttempts = 8;

std::string Join(const std::string& folder, const std::string& name)
{
    if (folder.empty()) return name;
    return folder.back() == '/' ? folder + name : folder + "/" + name;
}

} // namespace

OutputFolders::~OutputFolders() { Release(); }

std::string OutputFolders::Failure(const std::string& what)
{
    errorNumber_ = errno;
    systemReason_ = std::strerror(errorNumber_);
    return what;
}

std::string OutputFolders::Open(const std::string& root, const std::vector<std::string>& folders, bool make)
{
    Release();
    errorNumber_ = 0;
    systemReason_.clear();
    failedAt_ = root.empty() ? "." : root;
    std::error_code ignored; // the open below says what is wrong
    if (make) std::filesystem::create_directories(failedAt_, ignored);
    int fd = open(failedAt_.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return Failure(errno == ENOENT ? "is not there" : "cannot open the folder");
    held_.push_back({fd, "", false, false});
    for (const std::string& name : folders) {
        failedAt_ = Join(failedAt_, name);
        if (std::string problem = Enter(name, make); !problem.empty()) return problem;
    }
    failedAt_.clear();
    return "";
}

// One folder deeper, made when missing, and held shared; a folder that
// another output removed before it was held is made again.
std::string OutputFolders::Enter(const std::string& name, bool make)
{
    for (int attempt = 1;; ++attempt) {
        std::string problem = EnterOnce(name, make);
        if (!problem.empty() || !held_.back().locked || !Removed(held_.back().fd) || attempt == kEnterAttempts)
            return problem;
        close(held_.back().fd);
        held_.pop_back();
    }
}

std::string OutputFolders::EnterOnce(const std::string& name, bool make)
{
    const int parent = held_.back().fd;
    bool made = false;
    int fd = OpenFolder(parent, name);
    if (fd < 0 && errno == ENOENT && make) {
        made = mkdirat(parent, name.c_str(), kFolderMode) == 0;
        if (!made && errno != EEXIST) return Failure("cannot make the folder");
        fd = OpenFolder(parent, name);
    }
    struct stat s {};
    if (fd < 0) {
        const int failure = errno;
        if ((failure == ENOTDIR || failure == ELOOP) && fstatat(parent, name.c_str(), &s, AT_SYMLINK_NOFOLLOW) == 0) {
            errno = failure;
            if (S_ISLNK(s.st_mode)) return Failure("is a symbolic link, and a mirrored folder is never reached through one");
            return Failure("is not a folder");
        }
        errno = failure;
        return Failure(failure == ENOENT ? "is not there" : "cannot open the folder");
    }
    if (fstat(fd, &s) != 0) {
        close(fd);
        return Failure("cannot open the folder");
    }
    held_.push_back({fd, name, made, HoldShared(fd)});
    if (s.st_uid != geteuid())
        return "belongs to another user (uid " + std::to_string(s.st_uid) +
               "), and a mirrored folder is only ever the user's own";
    return "";
}

void OutputFolders::RemoveMadeIfEmpty()
{
    for (size_t i = held_.size(); i-- > 1;) {
        const Held& folder = held_[i];
        if (!folder.made || !folder.locked || !HoldAlone(folder.fd)) break;
        if (unlinkat(held_[i - 1].fd, folder.name.c_str(), AT_REMOVEDIR) != 0) break;
    }
}

void OutputFolders::Release()
{
    for (const Held& folder : held_) close(folder.fd);
    held_.clear();
}
