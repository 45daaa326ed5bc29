// The HTTP side of the server: cpp-httplib's listener and workers, and the
// routing of each GET to the IIIF document or image it names.
#include <httplib.h>

#include <cctype>
#include <cerrno>
#include <cstring>

#include "archive_folder.h"
#include "http_refusal.h"
#include "http_listener.h"
#include "iiif_addresses.h"
#include "iiif_documents.h"
#include "image_turn.h"
#include "lumpda_server.hpp"
#include "page_images.h"
#include "viewer_routes.h"

namespace lumpda {

namespace {

using server::ArchiveFolder;
using server::FolderListing;
using server::kBadRequest;
using server::kNotFound;
using server::kServerError;
using server::Refuse;

constexpr int kNoContent = 204;
constexpr int kSeeOther = 303;
constexpr const char* kJsonLd = "application/ld+json";
constexpr const char* kPresentationContext = "http://iiif.io/api/presentation/3/context.json";

// The path's components, each percent-decoded; false for a bad escape or a NUL.
bool PathComponents(const std::string& target, std::vector<std::string>& components)
{
    const std::string path = target.substr(0, target.find('?'));
    components.clear();
    if (path.empty() || path[0] != '/') return false;
    size_t start = 1;
    // Runs on to the end of the path, so a trailing slash gives an empty last component and the
    // bare path "/" gives one empty component, which Answer looks for.
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        std::string decoded;
        // Decoded after the split, so an encoded slash stays inside its component:
        // /iiif/image/a%2Fp1.pda/info.json has four components, the third being a/p1.pda.
        if (!server::PercentDecoded(path.substr(start, end - start), decoded)) return false;
        if (decoded.find('\0') != std::string::npos) return false;
        components.push_back(decoded);
        start = end + 1;
    }
    return true;
}

// Puts a folder name together from path components: "a" and "b" give "a/b", and one component
// alone gets no slash.
std::string Joined(std::vector<std::string>::const_iterator first, std::vector<std::string>::const_iterator last)
{
    std::string name;
    for (auto it = first; it != last; ++it) {
        if (it != first) name += '/';
        name += *it;
    }
    return name;
}

std::string LastComponent(const std::string& name)
{
    const size_t slash = name.rfind('/');
    return slash == std::string::npos ? name : name.substr(slash + 1);
}

// The client's Host header ends up in the ids of the documents, so it passes only with letters,
// digits and the characters of a name, a port or a bracketed IPv6 address, such as [::1]:8080. A
// quote, slash or space makes it fail, as does an empty header.
bool IsHostText(const std::string& host)
{
    if (host.empty()) return false;
    for (unsigned char c : host)
        if (!std::isalnum(c) && c != '.' && c != '-' && c != ':' && c != '[' && c != ']') return false;
    return true;
}

} // namespace

// What the handlers share for the server's life. Members are initialised in declared order, so
// archive must stay above images and viewer, and imageTurns above images, whose constructors are
// handed them. At least one image turn is given, even when the options ask for 0.
struct ArchiveServer::State {
    ServerOptions options;
    ArchiveFolder archive;
    std::string archiveLabel;
    server::HttpListener http;
    int port = 0;
    server::ImageTurns imageTurns;
    server::PageImages images;
    server::ViewerRoutes viewer;

    explicit State(const ServerOptions& o)
        : options(o), archive(o.archive), archiveLabel(ArchiveLabel(o.archive)),
          http(server::ConnectionLimits{.workers = o.workers, .waiting = o.waiting, .timeoutSeconds = o.timeoutSeconds}),
          imageTurns(std::max(1, o.imagesAtOnce)),
          images(archive, o.cacheBytes, imageTurns),
          viewer(archive, o.archive, o.viewerFolder, o.textTree)
    {
    }

    // Trailing slashes go first, or the label of /data/scans/ would be empty instead of "scans";
    // the size check keeps a lone "/" from being stripped to nothing.
    static std::string ArchiveLabel(std::string path)
    {
        while (path.size() > 1 && path.back() == '/') path.pop_back();
        return LastComponent(path);
    }

    // Ids begin with the address the client asked for, so that they resolve
    // from where it stands; the listening address when its Host is not a plain name.
    std::string Base(const httplib::Request& request) const
    {
        const std::string host = request.get_header_value("Host");
        if (IsHostText(host)) return "http://" + host;
        return "http://" + options.address + ":" + std::to_string(port);
    }

    // Routes a GET by its decoded components, the first match winning, and each branch returns so
    // that one answer is filled in. The viewer is asked before the IIIF routes and ends the matter
    // when it returns true. What no branch takes falls through to the refusal at the end.
    void Answer(const httplib::Request& request, httplib::Response& response)
    {
        response.set_header("Access-Control-Allow-Origin", "*");
        std::vector<std::string> path;
        // Uses the raw target, since the library's own path is already decoded and would no longer
        // tell an encoded slash from a separator.
        if (!PathComponents(request.target, path)) return Refuse(response, kBadRequest, "the path is not well formed");
        if (viewer.Answer(request, response, path, Base(request))) return;
        if (path.size() == 1 && path[0].empty()) return response.set_redirect("/iiif/collection.json", kSeeOther);
        // Past this line path[1] exists, which the tests below rely on.
        if (path.size() < 2 || path[0] != "iiif") return Refuse(response, kNotFound, "nothing is served there");
        if (path.size() == 2 && path[1] == "collection.json") return Folder(request, response, "", true);
        if (path.size() == 2 && path[1] == "manifest.json") return Folder(request, response, "", false);
        // Four components at least, so that a folder is named between the two ends:
        // /iiif/folders/a/b/manifest.json gives the folder a/b.
        if (path.size() >= 4 && path[1] == "folders" && (path.back() == "collection.json" || path.back() == "manifest.json"))
            return Folder(request, response, Joined(path.begin() + 2, path.end() - 1), path.back() == "collection.json");
        if (path[1] == "image" && path.size() == 3)
            return response.set_redirect(server::ImageServicePath(path[2]) + "/info.json", kSeeOther);
        if (path[1] == "image" && path.size() == 4 && path[3] == "info.json") return Information(request, response, path[2]);
        // The seven are iiif, image, the page, then region, size, rotation and quality with
        // format, as in /iiif/image/p1.pda/full/max/0/default.jpg.
        if (path[1] == "image" && path.size() == 7) return Image(response, path);
        if (path[1] == "canvas" && path.size() == 3) return Canvas(request, response, path[2], server::CanvasPart::Canvas);
        if (path[1] == "canvas" && path.size() == 4 && path[3] == "page")
            return Canvas(request, response, path[2], server::CanvasPart::AnnotationPage);
        if (path[1] == "canvas" && path.size() == 5 && path[3] == "page" && path[4] == "image")
            return Canvas(request, response, path[2], server::CanvasPart::Painting);
        Refuse(response, kNotFound, "nothing is served there");
    }

    // Looks for the type anywhere in Accept, so a list or added parameters still match; the body
    // is the same either way.
    void SendJson(const httplib::Request& request, httplib::Response& response, const std::string& json,
                  const char* context)
    {
        // JSON-LD when the client asks for it, with the API's context as its profile.
        if (request.get_header_value("Accept").find(kJsonLd) != std::string::npos)
            response.set_content(json, std::string(kJsonLd) + ";profile=\"" + context + "\"");
        else
            response.set_content(json, "application/json");
    }

    // Both documents are built from one listing. A folder without pages still has a collection,
    // which can lead on to its subfolders, but its manifest is refused.
    void Folder(const httplib::Request& request, httplib::Response& response, const std::string& folder, bool collection)
    {
        FolderListing listing;
        if (!archive.List(folder, listing)) return Refuse(response, kNotFound, "no such folder in the archive");
        const std::string label = folder.empty() ? archiveLabel : LastComponent(folder);
        if (collection)
            return SendJson(request, response, server::Collection(Base(request), archive, folder, listing, label),
                            kPresentationContext);
        if (listing.pages.empty()) return Refuse(response, kNotFound, "the folder holds no pages");
        SendJson(request, response, server::Manifest(Base(request), archive, folder, listing, label),
                 kPresentationContext);
    }

    void Information(const httplib::Request& request, httplib::Response& response, const std::string& page)
    {
        PageAttributes attributes;
        if (!server::ReadPageAttributes(archive, page, attributes))
            return Refuse(response, kNotFound, "no such page in the archive");
        SendJson(request, response, server::ImageInformation(Base(request), page, attributes),
                 "http://iiif.io/api/image/3/context.json");
    }

    // One handler for the canvas and the parts inside it: the page's attributes are enough for
    // each, and `part` picks which is sent.
    void Canvas(const httplib::Request& request, httplib::Response& response, const std::string& page,
                server::CanvasPart part)
    {
        PageAttributes attributes;
        if (!server::ReadPageAttributes(archive, page, attributes))
            return Refuse(response, kNotFound, "no such page in the archive");
        SendJson(request, response, server::CanvasDocument(Base(request), page, attributes, part),
                 kPresentationContext);
    }

    void Image(httplib::Response& response, const std::vector<std::string>& path)
    {
        using Outcome = server::PageImages::Outcome;
        const server::PageImages::Answer answer = images.Image(path[2], path[3], path[4], path[5], path[6]);
        switch (answer.outcome) {
        case Outcome::Made: return response.set_content(answer.image->bytes, answer.image->contentType);
        case Outcome::NoSuchPage: return Refuse(response, kNotFound, "no such page in the archive");
        case Outcome::BadRequest: return Refuse(response, kBadRequest, answer.problem);
        case Outcome::Unreadable: return Refuse(response, kNotFound, "the page is no PDA document that can be read");
        }
    }
};

// Registers the handlers before binding, so that no request can meet a server without them. They
// keep a reference to the State, which stays at one address while state_ owns it. A failed bind
// throws, and state_ then releases what was built.
ArchiveServer::ArchiveServer(const ServerOptions& options) : state_(std::make_unique<State>(options))
{
    State& s = *state_;
    s.http.set_payload_max_length(0);
    // One pattern takes every path and leaves the choice to Answer; the library runs GET handlers
    // for HEAD requests too.
    s.http.Get(".*", [&s](const httplib::Request& request, httplib::Response& response) { s.Answer(request, response); });
    // A viewer on another origin that asks for JSON-LD by its profile sends an
    // Accept with quotes in it, which the browser first checks with an OPTIONS
    // request: allowed from anywhere, as every answer is.
    s.http.Options(".*", [](const httplib::Request&, httplib::Response& response) {
        response.status = kNoContent;
        response.set_header("Access-Control-Allow-Origin", "*");
        response.set_header("Access-Control-Allow-Methods", "GET, HEAD");
        response.set_header("Access-Control-Allow-Headers", "*");
        // In seconds: a browser may keep this answer for up to a day before it asks again.
        response.set_header("Access-Control-Max-Age", "86400");
    });
    // Reached when a handler throws: the client gets a fixed sentence, and the exception's own
    // text stays out of the response.
    s.http.set_exception_handler([](const httplib::Request&, httplib::Response& response, std::exception_ptr) {
        Refuse(response, kServerError, "the server could not answer this request");
    });
    const int bound = s.http.Listen(options.address, options.port);
    if (bound < 0)
        throw Error(ERR_OPEN_FAILED, options.address + ":" + std::to_string(options.port), "cannot listen there",
                    std::strerror(errno), errno);
    // The port really bound, which Base writes into ids when the Host header cannot be used.
    s.port = bound;
}

// Defaulted here, where State is complete, as unique_ptr needs that to delete it.
ArchiveServer::~ArchiveServer() = default;

int ArchiveServer::port() const { return state_->port; }

const std::vector<std::string>& ArchiveServer::warnings() const { return state_->viewer.problems(); }

void ArchiveServer::Run() { state_->http.Serve(); }

void ArchiveServer::Stop(std::chrono::milliseconds grace) { state_->http.Stop(grace); }

} // namespace lumpda
