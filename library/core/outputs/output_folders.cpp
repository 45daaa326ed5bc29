#include "output_folders.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <utility>

namespace {

constexpr mode_t kFolderMode = 0777; // narrowed by the umask, as for any new folder

// How many outputs of this process are on their way through each folder:
// a folder is removed only by the last one, and walks and removals take
// turns, so that no output loses the folder it is about to use.
struct FoldersInUse {
    std::mutex lock;
    std::map<std::pair<dev_t, ino_t>, int> users;
};

FoldersInUse& TheFoldersInUse()
{
    static FoldersInUse* inUse = new FoldersInUse; // outlives every output, even at exit
    return *inUse;
}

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
    struct stat s {};
    fstat(fd, &s);
    std::lock_guard<std::mutex> hold(TheFoldersInUse().lock);
    ++TheFoldersInUse().users[{s.st_dev, s.st_ino}];
    held_.push_back({fd, "", s.st_dev, s.st_ino, false});
    for (const std::string& name : folders) {
        failedAt_ = Join(failedAt_, name);
        if (std::string problem = Enter(name, make); !problem.empty()) return problem;
    }
    failedAt_.clear();
    return "";
}

// One folder deeper, made when missing; called with the lock held.
std::string OutputFolders::Enter(const std::string& name, bool make)
{
    const int parent = held_.back().fd;
    bool made = false;
    int fd = openat(parent, name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT && make) {
        made = mkdirat(parent, name.c_str(), kFolderMode) == 0;
        if (!made && errno != EEXIST) return Failure("cannot make the folder");
        fd = openat(parent, name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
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
    ++TheFoldersInUse().users[{s.st_dev, s.st_ino}];
    held_.push_back({fd, name, s.st_dev, s.st_ino, made});
    if (s.st_uid != geteuid())
        return "belongs to another user (uid " + std::to_string(s.st_uid) +
               "), and a mirrored folder is only ever the user's own";
    return "";
}

void OutputFolders::RemoveMadeIfEmpty()
{
    std::lock_guard<std::mutex> hold(TheFoldersInUse().lock);
    for (size_t i = held_.size(); i-- > 1;) {
        const Held& folder = held_[i];
        if (!folder.made || TheFoldersInUse().users[{folder.device, folder.inode}] > 1) break;
        if (unlinkat(held_[i - 1].fd, folder.name.c_str(), AT_REMOVEDIR) != 0) break;
    }
}

void OutputFolders::Release()
{
    if (held_.empty()) return;
    std::lock_guard<std::mutex> hold(TheFoldersInUse().lock);
    auto& users = TheFoldersInUse().users;
    for (const Held& folder : held_) {
        auto user = users.find({folder.device, folder.inode});
        if (user != users.end() && --user->second == 0) users.erase(user);
        close(folder.fd);
    }
    held_.clear();
}
