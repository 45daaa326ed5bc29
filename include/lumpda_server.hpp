// The archive server of the application library (liblumpdaxx_server.so):
// a folder tree of PDA pages shown over HTTP through IIIF, read only.
//
//   /iiif/collection.json   the top collection: each folder of folders a
//                           collection, each folder of pages a manifest
//                           (Presentation API 3.0), its pages in natural order
//   /iiif/image/ID/...      each page's image service (Image API 3.0,
//                           level 2: info.json, regions, sizes, rotation by
//                           90s, default, gray and bitonal quality, PNG and JPEG)
//   /                       the viewer, a web page over the rest: the tree of
//                           folders, a document's pages, a page in deep zoom
//                           and its attributes (/attributes/ID), downloads of
//                           a folder's pages as one PDF or TIFF (/download/pdf
//                           and /download/tiff, then the folder), and search
//                           in the pages' recognised words (/search?q=WORDS)
//
// Names are resolved only inside the archive (no "..", however encoded, and
// no link followed); nothing is written. Workers serve several connections
// at once, so that slow clients cannot hold every worker for long: a request
// must come whole within the timeout however it trickles, an answer must be
// taken at 64 KiB/s (after the timeout's grace, the time the server takes to
// make it not counted) and never stall a whole timeout, a connection kept alive gives up its worker after an answer
// when others wait, and connections beyond those that may wait for a worker
// are answered 503 at once. An image is made from the page's rows as they decode, so that its memory is bounded by the image's size
// (at most maxArea pixels), not the page's. Images made are kept, within
// cacheBytes, the least recently asked for going first, as are pages
// decoded whole for their tiles (those of up to an eighth of cacheBytes
// of bits); the same image asked for by several clients at once is made once.
#pragma once

#include "lumpda.hpp" // first: it says so when the standard is older than C++20

#if __cplusplus >= 202002L

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace lumpda {

struct ServerOptions {
    std::string archive;              // the folder shown
    std::string address = "127.0.0.1"; // the address listened on
    int port = 8000;                  // 0: a free port, chosen by the system
    int workers = 32;                 // connections served at once
    int waiting = 64;                 // connections waiting for a worker; any more are answered 503
    int imagesAtOnce = 8;             // images made at once (each up to maxArea bytes, twice)
    size_t cacheBytes = size_t{256} << 20; // images and decoded pages kept in memory, at most
    int timeoutSeconds = 5;           // to send a whole request, or to take a part of an answer
    // The folder of the viewer's files (index.html, its scripts, styles and
    // images/), read once; "": no viewer, / leads to the top collection.
    std::string viewerFolder;
    // The folder that `pdatool ocr -r ARCHIVE -O FOLDER --format json` wrote
    // the words into, read once; "": no search.
    std::string textTree;
};

class LUMPDAXX_API ArchiveServer {
public:
    // Opens the archive and listens. Throws Error: ERR_OPEN_FAILED when the
    // archive is no folder that can be read, the viewer's folder holds no
    // viewer or the address cannot be listened on.
    explicit ArchiveServer(const ServerOptions& options);
    ~ArchiveServer();
    ArchiveServer(const ArchiveServer&) = delete;
    ArchiveServer& operator=(const ArchiveServer&) = delete;

    // The port listened on (the one chosen when the options said 0).
    int port() const;
    // What was wrong in the recognised words (a words file that cannot be
    // read, naming it), a line each; those documents have no search.
    const std::vector<std::string>& warnings() const;
    // Answers requests until Stop is called (from another thread).
    void Run();
    // Stops taking connections and requests (Run then returns): the answers
    // being sent have `grace` to finish before their connections end.
    void Stop(std::chrono::milliseconds grace = std::chrono::milliseconds(0));

private:
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace lumpda

#endif // C++20
