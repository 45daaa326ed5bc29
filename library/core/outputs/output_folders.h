// The folders of an output whose name the program planned (a tree mirrored
// under the folder the user chose), reached one at a time from that folder
// by descriptor: no path is resolved again, a folder on the way can be
// neither a symbolic link nor another user's, and the depth of the tree is
// not limited by the system's longest path.
//
//   OutputFolders folders;
//   if (std::string problem = folders.Open("out", {"archive", "box 1"}, true); !problem.empty())
//       ... folders.failedAt() + ": " + problem
//   output.CreateIn(folders.folder(), "letter.pdf", ...)
//   on failure: folders.RemoveMadeIfEmpty()
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

class OutputFolders {
public:
    OutputFolders() = default;
    ~OutputFolders();
    OutputFolders(const OutputFolders&) = delete;
    OutputFolders& operator=(const OutputFolders&) = delete;

    // Opens `root` as the user named it ("" for the current folder; links
    // on its way are followed as the user gave them, and with `make` it is
    // made, as the user named it, when missing) and below it each of
    // `folders` (single names), making those that are missing when `make`
    // (as mkdir does, narrowed by the umask). "" or why not: a folder below
    // the root that is a symbolic link, not a folder, or another user's is
    // refused; failedAt() names it. A missing folder without `make` is
    // ENOENT in errorNumber().
    std::string Open(const std::string& root, const std::vector<std::string>& folders, bool make);

    // The deepest folder opened, for OutputFile::CreateIn.
    int folder() const { return held_.empty() ? -1 : held_.back().fd; }
    const std::string& failedAt() const { return failedAt_; }
    int errorNumber() const { return errorNumber_; }
    const std::string& systemReason() const { return systemReason_; }

    // Removes the folders that Open made, deepest first, as long as they are
    // empty and no other output, of this process or another, is on its way
    // through them.
    void RemoveMadeIfEmpty();

private:
    struct Held {
        int fd;
        std::string name; // in the folder before it
        bool made;
        bool locked; // held shared, so that nobody removes it meanwhile
    };
    std::string Enter(const std::string& name, bool make);
    std::string EnterOnce(const std::string& name, bool make);
    std::string Failure(const std::string& what);
    void Release();

    std::vector<Held> held_;
    std::string failedAt_;
    int errorNumber_ = 0;
    std::string systemReason_;
};
