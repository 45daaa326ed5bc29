// The JSON documents of IIIF: a page's image information (Image API 3.0),
// a folder's pages as a manifest and its subfolders as a collection
// (Presentation API 3.0). `base` is the server's address ("http://host:port"),
// which every id begins with, so that a viewer reaches everything by
// following ids from the top collection.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "archive_folder.h"
#include "lumpda.hpp"

namespace lumpda::server {

std::string ImageInformation(const std::string& base, const std::string& page, const PageAttributes& attributes);

// The page's canvas as its manifest holds it, or the annotation page in it,
// or the annotation that paints the image in that, each standing alone.
enum class CanvasPart { Canvas, AnnotationPage, Painting };
std::string CanvasDocument(const std::string& base, const std::string& page, const PageAttributes& attributes,
                           CanvasPart part);

// A page's name in the archive and its attributes.
using ReadablePage = std::pair<std::string, PageAttributes>;

// The folder's pages that open as PDA documents, in natural order: the
// pages of its manifest and of its downloads.
std::vector<ReadablePage> ReadablePages(const ArchiveFolder& archive, const std::string& folder,
                                        const FolderListing& listing);

// The folder's pages that open as PDA documents, in natural order, with
// its downloads as renderings.
std::string Manifest(const std::string& base, const ArchiveFolder& archive, const std::string& folder,
                     const FolderListing& listing, const std::string& label);

// The folder's own manifest when it holds pages, then for each subfolder its
// collection when it holds folders, else its manifest when it holds pages.
std::string Collection(const std::string& base, const ArchiveFolder& archive, const std::string& folder,
                       const FolderListing& listing, const std::string& label);

// The page's attributes as the driver's tags give them, and its data's size,
// keyed as `pdatool info --json` keys them.
std::string AttributesJson(const std::string& page, Document& document);

// The PDA document of the page of that name; nothing when the archive holds
// no such file (or the name is no page's). Throws Error when it is no PDA document.
std::optional<Document> OpenPage(const ArchiveFolder& archive, const std::string& page);

// The attributes of the page of that name; false when it is no PDA document
// inside the archive.
bool ReadPageAttributes(const ArchiveFolder& archive, const std::string& page, PageAttributes& attributes);

} // namespace lumpda::server
