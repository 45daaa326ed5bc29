// Where the server shows each thing, and the one place that spells its
// addresses: names of the archive (relative, '/' between components) made
// into URLs and back.
//
//   /iiif/collection.json               the archive's top folder as a collection
//   /iiif/manifest.json                 its pages, when it holds any, as a manifest
//   /iiif/folders/NAME/collection.json  the folder NAME's subfolders
//   /iiif/folders/NAME/manifest.json    the folder NAME's pages
//   /iiif/image/ID/...                  the image service of a page, ID its
//                                       name with '/' as %2F
//   /iiif/canvas/ID                     the page as a canvas of its manifest,
//   /iiif/canvas/ID/page                the canvas's one annotation page,
//   /iiif/canvas/ID/page/image          and in it the annotation that paints the image
//   /attributes/ID                      the page's attributes as JSON
//   /download/pdf[/NAME]                the pages of the top folder, or of
//   /download/tiff[/NAME]               the folder NAME, as one document
//   /search?q=WORDS                     the pages whose recognised words match
//   /, /viewer/FILE                     the viewer, a web page over the rest
#pragma once

#include <string>
#include <vector>

namespace lumpda::server {

// The text with every byte but letters, digits and -._~ as %XX.
std::string PercentEncoded(const std::string& text);
// The text with each %XX as its byte; false for a '%' not followed by two hex digits.
bool PercentDecoded(const std::string& text, std::string& decoded);

std::string CollectionPath(const std::string& folder);
std::string ManifestPath(const std::string& folder);
std::string ImageServicePath(const std::string& page);
std::string CanvasPath(const std::string& page);
// `format` "pdf" or "tiff".
std::string DownloadPath(const std::string& folder, const std::string& format);

// The name, and the folder it lies in ("" for the top).
std::string JoinedName(const std::string& folder, const std::string& entry);

} // namespace lumpda::server
