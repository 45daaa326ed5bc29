// The viewer's side of the server, beside IIIF: the viewer's page and files,
// each page's attributes, a folder's pages as one PDF or TIFF, and search in
// the pages' recognised words where they were given.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "archive_folder.h"
#include "viewer_assets.h"
#include "words_index.h"

namespace httplib {
struct Request;
struct Response;
} // namespace httplib

namespace lumpda::server {

// The most pages a search lists.
constexpr size_t kMostSearchHits = 200;

class ViewerRoutes {
public:
    // `viewerFolder` "" for no viewer, `textTree` "" for no search. Throws
    // lumpda::Error (ERR_OPEN_FAILED) for a viewer folder without its files.
    ViewerRoutes(const ArchiveFolder& archive, const std::string& archivePath, const std::string& viewerFolder,
                 const std::string& textTree);

    // True when the path (its components decoded) is one of these routes,
    // and then the response is its answer. `base` begins every address.
    bool Answer(const httplib::Request& request, httplib::Response& response, const std::vector<std::string>& path,
                const std::string& base) const;

    // What went wrong reading the words, a line each.
    const std::vector<std::string>& problems() const { return problems_; }

private:
    void Asset(httplib::Response& response, const std::string& name) const;
    void Attributes(httplib::Response& response, const std::string& page) const;
    void Download(httplib::Response& response, const std::string& format, const std::string& folder) const;
    void Search(const httplib::Request& request, httplib::Response& response, const std::string& base) const;

    const ArchiveFolder& archive_;
    std::string archiveLabel_;
    std::optional<ViewerAssets> assets_;
    std::optional<WordsIndex> words_;
    std::vector<std::string> problems_;
};

} // namespace lumpda::server
