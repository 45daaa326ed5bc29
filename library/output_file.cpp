/*
 * Prepare claims a temporary name, the caller fills that file, and Commit gives it the final name.
 * A non-empty temporary_ marks a file that the destructor must still remove. Keeping both names in
 * one folder lets rename and link work, since neither crosses file systems.
 */
#include "output_file.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "document_names.h"

namespace {

constexpr int kTemporaryNameTries = 100;
constexpr mode_t kNewFileMode = 0666; // narrowed by the umask, as for any new file

std::string SystemError(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

// "out/a.pda" in process 42 with serial 0 gives "out/.a.pda.42.0.tmp".
std::string TemporaryNameBeside(const std::string& path, unsigned serial)
{
    size_t slash = path.rfind('/');
    std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    return folder + "." + base + "." + std::to_string(getpid()) + "." + std::to_string(serial) + ".tmp";
}

} // namespace

OutputFile::~OutputFile()
{
    if (!temporary_.empty()) unlink(temporary_.c_str());
}

std::string OutputFile::Prepare(const std::string& finalName, bool replace)
{
    static std::atomic<unsigned> serial{0};
    final_ = LocalPath(finalName);
    replace_ = replace;
    struct stat existing {};
    // lstat also finds a symbolic link whose target is gone. This is an early answer; the link in
    // Commit decides.
    if (!replace && lstat(final_.c_str(), &existing) == 0) return "exists (--force replaces it)";
    for (int attempt = 0; attempt < kTemporaryNameTries; ++attempt) {
        std::string name = TemporaryNameBeside(final_, serial++);
        // O_EXCL makes creation fail on a taken name, and only that failure leads to another try.
        int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, kNewFileMode);
        if (fd >= 0) {
            close(fd);
            temporary_ = name;
            return "";
        }
        if (errno != EEXIST) return SystemError("cannot create a file beside it");
    }
    return "cannot find a free temporary name beside it";
}

std::string OutputFile::Commit()
{
    if (replace_) {
        if (rename(temporary_.c_str(), final_.c_str()) != 0) return SystemError("cannot move it into place");
    } else {
        // A link fails if the name was taken in the meantime; the file there stays as it was.
        if (link(temporary_.c_str(), final_.c_str()) != 0)
            return errno == EEXIST ? "exists (--force replaces it)" : SystemError("cannot move it into place");
        // After link the file has two names, so the temporary one is dropped.
        unlink(temporary_.c_str());
    }
    // Reached only on success; after a failure the destructor still removes the file.
    temporary_.clear();
    return "";
}
