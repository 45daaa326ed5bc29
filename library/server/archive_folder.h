// The archive a server shows: one folder, opened once, under which every
// name a request gives is resolved component by component relative to that
// folder's descriptor, never through a link (O_NOFOLLOW at each step) and
// never upwards (no "..", ".", empty component or NUL), so that no request
// reaches a file outside the folder, however the name was spelt or encoded.
// It only reads.
#pragma once

#include <string>
#include <vector>

namespace lumpda::server {

// What a folder holds that the server shows: its PDA pages and its
// subfolders, each in natural order (page2 before page10). Links, hidden
// entries and other files are left out.
struct FolderListing {
    std::vector<std::string> pages;
    std::vector<std::string> folders;
};

class ArchiveFolder {
public:
    // Throws lumpda::Error (ERR_OPEN_FAILED) when `path` is no folder that can be read.
    explicit ArchiveFolder(const std::string& path);
    ~ArchiveFolder();
    ArchiveFolder(const ArchiveFolder&) = delete;
    ArchiveFolder& operator=(const ArchiveFolder&) = delete;

    // True for a relative name whose every component names an entry (no
    // "..", ".", empty component, NUL or leading '/'); "" names the archive itself.
    static bool IsSafeName(const std::string& name);

    // A descriptor (the caller closes it) of the regular file of that
    // relative name, or -1 when the name is not safe, leads through a link
    // or names no regular file.
    int OpenFile(const std::string& name) const;
    // The listing of the folder of that relative name; false when there is none.
    bool List(const std::string& name, FolderListing& listing) const;

private:
    // A descriptor of the folder of that name, or -1.
    int OpenFolder(const std::string& name) const;

    int root_;
};

// True for a name ending in ".pda" (any case), the pages the server shows.
bool IsPageName(const std::string& name);

} // namespace lumpda::server
