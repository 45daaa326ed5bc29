/*
 * Loads the viewer's files into a map at construction and afterwards answers lookups from that map
 * alone. The constructor runs ReadFolder on the top folder and then on its images folder, whose
 * keys get the prefix "images/"; entries are picked by extension and their bytes taken by
 * ReadFile. Find returns pointers into the map, which nothing changes after construction.
 */
#include "viewer_assets.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "lumpda.hpp"
#include "lumpda_status.h"

namespace lumpda::server {

namespace {

struct MediaType {
    const char* extension;
    const char* type;
};

constexpr MediaType kMediaTypes[] = {
    {".html", "text/html; charset=utf-8"}, {".js", "text/javascript; charset=utf-8"},
    {".css", "text/css; charset=utf-8"},   {".png", "image/png"},
    {".svg", "image/svg+xml"},
};

const char* MediaTypeOf(const std::string& name)
{
    for (const MediaType& known : kMediaTypes) {
        const size_t length = std::strlen(known.extension);
        // The name must be longer than the extension, so a file called just ".js" has no type;
        // case counts, so "A.PNG" has none either.
        if (name.size() > length && name.compare(name.size() - length, length, known.extension) == 0)
            return known.type;
    }
    return nullptr;
}

// The whole regular file, never through a link; false when it is none.
bool ReadFile(int folder, const char* name, std::string& bytes)
{
    // O_NONBLOCK keeps the open from waiting on a FIFO without a writer. The type is then checked
    // on the open descriptor, so what was checked is what is read.
    const int fd = openat(folder, name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    struct stat status {};
    bool whole = fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
    bytes.clear();
    char buffer[1 << 16];
    while (whole) {
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        // Zero is the end of the file; a failed read makes the result false, so the caller drops
        // the partial bytes.
        if (got <= 0) {
            whole = got == 0;
            break;
        }
        bytes.append(buffer, static_cast<size_t>(got));
    }
    close(fd);
    return whole;
}

} // namespace

ViewerAssets::ViewerAssets(const std::string& folder)
{
    ReadFolder(folder, "");
    ReadFolder(folder + "/images", "images/");
    if (!Find("index.html"))
        throw Error(ERR_OPEN_FAILED, folder, "cannot find the viewer's files there", "no index.html");
}

void ViewerAssets::ReadFolder(const std::string& folder, const std::string& prefix)
{
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        // An empty prefix marks the top folder, which must open; the images folder may be missing.
        if (prefix.empty()) throw Error(ERR_OPEN_FAILED, folder, "cannot open the viewer's folder", std::strerror(errno), errno);
        return;
    }
    DIR* listing = fdopendir(fd);
    // Once fdopendir succeeds the listing owns fd: the loop may still open files relative to it,
    // but closedir is what closes it.
    if (!listing) {
        close(fd);
        return;
    }
    while (const dirent* entry = readdir(listing)) {
        const std::string name = entry->d_name;
        const char* type = MediaTypeOf(name);
        if (name[0] == '.' || !type) continue;
        ViewerAsset asset{{}, type};
        if (ReadFile(fd, entry->d_name, asset.bytes)) assets_[prefix + name] = std::move(asset);
    }
    closedir(listing);
}

const ViewerAsset* ViewerAssets::Find(const std::string& name) const
{
    const auto found = assets_.find(name);
    return found == assets_.end() ? nullptr : &found->second;
}

} // namespace lumpda::server
