// The viewer's files (its page, scripts, styles and images), read once from
// their folder when the server starts and served from memory: the set is
// fixed then, and no request names a file on the disk, so none can reach
// another. Only files of the types in the table are taken, from the folder
// and its images/ folder, never through a link.
#pragma once

#include <map>
#include <string>

namespace lumpda::server {

struct ViewerAsset {
    std::string bytes;
    std::string mediaType;
};

class ViewerAssets {
public:
    // Throws lumpda::Error (ERR_OPEN_FAILED) when the folder cannot be read
    // or holds no index.html.
    explicit ViewerAssets(const std::string& folder);

    // The file of that name ("index.html", "images/home_rest.png"), or null.
    const ViewerAsset* Find(const std::string& name) const;

private:
    void ReadFolder(const std::string& folder, const std::string& prefix);

    std::map<std::string, ViewerAsset> assets_;
};

} // namespace lumpda::server
