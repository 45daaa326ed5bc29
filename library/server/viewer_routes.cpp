/*
 * Answers requests for the viewer's files, a page's attributes, a folder's download and word
 * search. Answer picks the handler from the first path component and the number of components, and
 * returns false for a path that is none of these. What the constructor was given decides the rest:
 * without a viewer folder the viewer's paths are no routes at all, while search without words
 * stays a route and is refused. The handlers are const and work from what the constructor set up.
 */
#include "viewer_routes.h"

#include <httplib.h>

#include "document_downloads.h"
#include "http_refusal.h"
#include "iiif_addresses.h"
#include "iiif_documents.h"
#include "lumpda_batch.hpp"

namespace lumpda::server {

namespace {

// The viewer runs nothing but its own files and talks to nobody but this server.
constexpr const char* kViewerPolicy =
    "default-src 'none'; script-src 'self'; style-src 'self'; img-src 'self' data: blob:; connect-src 'self'; "
    "base-uri 'none'; form-action 'none'; frame-ancestors 'none'";

std::string LastComponent(const std::string& name)
{
    const size_t slash = name.rfind('/');
    return slash == std::string::npos ? name : name.substr(slash + 1);
}

// An empty range gives "", which Download takes as the archive's top folder.
std::string Joined(std::vector<std::string>::const_iterator first, std::vector<std::string>::const_iterator last)
{
    std::string name;
    for (auto it = first; it != last; ++it) name.append(it == first ? "" : "/").append(*it);
    return name;
}

std::string BoxJson(const std::array<int32_t, 4>& box)
{
    std::string json(1, '[');
    for (size_t i = 0; i < box.size(); ++i) json.append(i ? "," : "").append(std::to_string(box[i]));
    return json.append(1, ']');
}

std::string HitJson(const std::string& base, const PageHit& hit, const std::string& archiveLabel)
{
    std::string words;
    for (const IndexedWord* word : hit.words)
        words.append(words.empty() ? "{" : ",{").append("\"text\":").append(JsonString(word->text))
            .append(",\"box\":").append(BoxJson(word->box)).append(1, '}');
    // The top folder's name is empty, so the archive's label stands in for it as the document's
    // name; the manifest address is still made from the empty name.
    const std::string& folder = hit.page->folder;
    return "{\"document\":" + JsonString(folder.empty() ? archiveLabel : folder) +
           ",\"manifest\":" + JsonString(base + ManifestPath(folder)) +
           ",\"canvas\":" + JsonString(base + CanvasPath(hit.page->page)) +
           ",\"page\":" + JsonString(LastComponent(hit.page->page)) + ",\"words\":[" + words + "]}";
}

} // namespace

ViewerRoutes::ViewerRoutes(const ArchiveFolder& archive, const std::string& archivePath,
                           const std::string& viewerFolder, const std::string& textTree)
    : archive_(archive), archiveLabel_(MirroredFolderName(archivePath))
{
    if (!viewerFolder.empty()) assets_.emplace(viewerFolder);
    // Filled here and not in the initialiser list, because problems_ is declared after words_ and
    // would not be constructed yet when words_ is.
    if (!textTree.empty()) words_.emplace(archive, archiveLabel_, textTree, problems_);
}

// The path must have at least one component, since the first is read unchecked; the server's root
// is a single empty component.
bool ViewerRoutes::Answer(const httplib::Request& request, httplib::Response& response,
                          const std::vector<std::string>& path, const std::string& base) const
{
    // Set before the route is known, so the header stays on the response even when the result is
    // false.
    response.set_header("X-Content-Type-Options", "nosniff");
    const std::string& first = path[0];
    // The components after the route's own are joined again: viewer, images, a.png asks for
    // "images/a.png", and download, pdf, a, b asks for the folder "a/b" as PDF. The tests of
    // assets_ here are what lets Asset use it without checking.
    if (path.size() == 1 && first.empty() && assets_) Asset(response, "index.html");
    else if (first == "viewer" && path.size() >= 2 && assets_) Asset(response, Joined(path.begin() + 1, path.end()));
    else if (first == "attributes" && path.size() == 2) Attributes(response, path[1]);
    else if (first == "download" && path.size() >= 2) Download(response, path[1], Joined(path.begin() + 2, path.end()));
    else if (first == "search" && path.size() == 1) Search(request, response, base);
    else return false;
    return true;
}

void ViewerRoutes::Asset(httplib::Response& response, const std::string& name) const
{
    const ViewerAsset* asset = assets_->Find(name);
    if (!asset) return Refuse(response, kNotFound, "the viewer has no such file");
    response.set_header("Content-Security-Policy", kViewerPolicy);
    response.set_header("Referrer-Policy", "no-referrer");
    response.set_header("Cache-Control", "no-cache");
    response.set_content(asset->bytes, asset->mediaType);
}

void ViewerRoutes::Attributes(httplib::Response& response, const std::string& page) const
{
    // Two failures end as not found with different messages: OpenPage giving no document, and an
    // Error thrown while the page is opened or its attributes are written out.
    try {
        std::optional<Document> document = OpenPage(archive_, page);
        if (!document) return Refuse(response, kNotFound, "no such page in the archive");
        response.set_content(AttributesJson(page, *document), "application/json");
    } catch (const Error&) {
        Refuse(response, kNotFound, "the page is no PDA document that can be read");
    }
}

void ViewerRoutes::Download(httplib::Response& response, const std::string& format, const std::string& folder) const
{
    if (format != "pdf" && format != "tiff") return Refuse(response, kNotFound, "downloads are pdf or tiff");
    FolderListing listing;
    if (!archive_.List(folder, listing)) return Refuse(response, kNotFound, "no such folder in the archive");
    std::vector<std::string> pages;
    // Only the names ReadablePages returns go into the download. When it returns none, the folder
    // is refused here, before any PDF or TIFF is begun.
    for (auto& [page, attributes] : ReadablePages(archive_, folder, listing)) pages.push_back(page);
    if (pages.empty()) return Refuse(response, kNotFound, "the folder holds no pages");
    // The title is the folder's last component, "b" for "a/b", or the archive's label for the top
    // folder, which has no name of its own.
    const std::string title = folder.empty() ? archiveLabel_ : LastComponent(folder);
    if (format == "pdf") return SendPdf(archive_, pages, title, response);
    try {
        SendTiff(archive_, pages, title, response);
    } catch (const Error&) {
        Refuse(response, kServerError, "the TIFF of the folder could not be made");
    }
}

void ViewerRoutes::Search(const httplib::Request& request, httplib::Response& response, const std::string& base) const
{
    if (!words_) return Refuse(response, kNotFound, "the server was given no recognised text");
    // One hit more than is listed is asked for, to learn whether there are others: 201 hits list
    // 200 and set "more" to true, exactly 200 leave it false.
    const std::vector<PageHit> hits = words_->Search(request.get_param_value("q"), kMostSearchHits + 1);
    std::string json = "{\"hits\":[";
    for (size_t i = 0; i < hits.size() && i < kMostSearchHits; ++i)
        json.append(i ? "," : "").append(HitJson(base, hits[i], archiveLabel_));
    json.append("],\"more\":").append(hits.size() > kMostSearchHits ? "true}" : "false}");
    response.set_content(json, "application/json");
}

} // namespace lumpda::server
