/*
 * Builds IIIF JSON by joining strings, from page attributes and folder listings, with no JSON tree
 * in between. The pieces nest: a manifest holds canvases, a canvas holds an annotation page, and
 * that holds the annotation painting the image; CanvasDocument gives one of those three alone with
 * a context put in front. Page attributes are read through OpenPage and ReadPageAttributes, and
 * the latter also checks that both sides are positive, which the size arithmetic here needs.
 * Nothing is kept between calls, so each document shows the archive as it is when asked for.
 */
#include "iiif_documents.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "iiif_addresses.h"
#include "image_request.h"

namespace lumpda::server {

namespace {

// Used twice in the image information: as the tile width offered and as the side at which
// ScaleFactors stops. The two must agree, or the last factor would not bring the page into one
// tile.
constexpr int32_t kTileSide = 512;
// Sizes stops at the first halving whose longer side is no more than this.
constexpr int32_t kSmallestSize = 64;
constexpr const char* kProfile = "level2";

// The item added to a list separated by commas.
void Append(std::string& list, const std::string& item)
{
    // The comma goes in front of an item and only when something is there already, so lists need
    // no trimming and an empty one stays "".
    if (!list.empty()) list += ',';
    list += item;
}

// "none" is the IIIF language key for text whose language is not stated, which suits names taken
// from the archive.
std::string Label(const std::string& text) { return "{\"none\":[" + JsonString(text) + "]}"; }

std::string Size(int32_t width, int32_t height)
{
    return "{\"width\":" + std::to_string(width) + ",\"height\":" + std::to_string(height) + "}";
}

// Ten significant digits, so 1/300 becomes 0.003333333333. The buffer has room for the longest
// such number with sign and exponent.
std::string Decimal(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.10g", value);
    return text;
}

// Division rounded up, so that a partial last pixel still counts and no positive side shrinks to
// 0: 3508 by 16 is 219.25 and gives 220.
int32_t Divided(int32_t size, int32_t factor) { return (size + factor - 1) / factor; }

// The page halved again and again, smallest first, each within the limits.
std::string Sizes(int32_t width, int32_t height)
{
    // Collected largest first, as the factor grows, and turned round below. A page of 2480 x 3508
    // gives 2480 x 3508, 1240 x 1754, 620 x 877, 310 x 439, 155 x 220, 78 x 110 and 39 x 55, where
    // it stops since 55 is within 64; the list then begins with 39 x 55.
    std::vector<std::string> sizes;
    for (int32_t factor = 1; factor <= std::max(width, height); factor *= 2) {
        const int32_t w = Divided(width, factor), h = Divided(height, factor);
        // Sizes too large to be served are passed over rather than ending the loop, as later
        // halvings may fit. The product is taken in 64 bits because two int32_t sides can overflow
        // 32.
        if (w > kMaxSide || h > kMaxSide || int64_t{w} * h > kMaxArea) continue;
        sizes.push_back(Size(w, h));
        if (std::max(w, h) <= kSmallestSize) break;
    }
    std::string list;
    for (auto size = sizes.rbegin(); size != sizes.rend(); ++size) Append(list, *size);
    return "[" + list + "]";
}

// The powers of two up to the first at which the longer side fits one tile. For 2480 x 3508 the
// longer side goes 3508, 1754, 877, 439, so the result is [1,2,4,8]; a page within 512 gives [1].
std::string ScaleFactors(int32_t width, int32_t height)
{
    std::string factors;
    for (int32_t factor = 1;; factor *= 2) {
        Append(factors, std::to_string(factor));
        if (Divided(std::max(width, height), factor) <= kTileSide) break;
    }
    return "[" + factors + "]";
}


// The part after the last slash, "a/b/c" giving "c"; a name without a slash is returned whole.
std::string LastComponent(const std::string& name)
{
    const size_t slash = name.rfind('/');
    return slash == std::string::npos ? name : name.substr(slash + 1);
}

// The annotation that paints the page's image on its canvas.
std::string Painting(const std::string& base, const std::string& page, const PageAttributes& attributes)
{
    const std::string canvas = base + CanvasPath(page);
    const std::string service = base + ImageServicePath(page);
    int32_t width = 0, height = 0;
    // The body names the image at /full/max/, whose size ParseSize takes from this same function.
    // Working it out in any other way could announce a width and height that differ from the image
    // served.
    FitWithinLimits(attributes.width, attributes.length, width, height);
    return "{\"id\":" + JsonString(canvas + "/page/image") + ",\"type\":\"Annotation\",\"motivation\":\"painting\""
           ",\"target\":" + JsonString(canvas) + ",\"body\":{\"id\":" + JsonString(service + "/full/max/0/default.png") +
           ",\"type\":\"Image\",\"format\":\"image/png\",\"width\":" + std::to_string(width) +
           ",\"height\":" + std::to_string(height) + ",\"service\":[{\"id\":" + JsonString(service) +
           ",\"type\":\"ImageService3\",\"profile\":\"" + kProfile + "\"}]}}";
}

std::string AnnotationPage(const std::string& base, const std::string& page, const PageAttributes& attributes)
{
    return "{\"id\":" + JsonString(base + CanvasPath(page) + "/page") + ",\"type\":\"AnnotationPage\",\"items\":[" +
           Painting(base, page, attributes) + "]}";
}

std::string Canvas(const std::string& base, const std::string& page, const PageAttributes& attributes)
{
    // The canvas keeps the page's full size even where the image painted on it is shrunk to the
    // limits; the annotation targets the whole canvas, so the image is stretched over it.
    return "{\"id\":" + JsonString(base + CanvasPath(page)) + ",\"type\":\"Canvas\",\"label\":" +
           Label(LastComponent(page)) + ",\"width\":" + std::to_string(attributes.width) +
           ",\"height\":" + std::to_string(attributes.length) + ",\"items\":[" +
           AnnotationPage(base, page, attributes) + "]}";
}

// The document standing alone, its context first.
std::string WithContext(const std::string& json)
{
    // Drops the opening brace of the object and writes it again before the context. The argument
    // must be an object with at least one member, since a comma follows the context.
    return "{\"@context\":\"http://iiif.io/api/presentation/3/context.json\"," + json.substr(1);
}

// The short form in which a collection names another document: id, type and label, without its
// items. The type goes in unescaped, so it has to be a plain literal.
std::string Reference(const std::string& base, const std::string& path, const char* type, const std::string& label)
{
    return "{\"id\":" + JsonString(base + path) + ",\"type\":\"" + type + "\",\"label\":" + Label(label) + "}";
}

// A download of the folder's pages as one document, for a viewer to offer.
std::string Rendering(const std::string& base, const std::string& folder, const std::string& format,
                      const char* type, const char* mediaType, const char* label)
{
    // Only the id passes through JsonString; type, label and media type are written as they stand
    // and must hold nothing that JSON would need escaped.
    return "{\"id\":" + JsonString(base + DownloadPath(folder, format)) + ",\"type\":\"" + type +
           "\",\"label\":{\"en\":[\"" + label + "\"]},\"format\":\"" + mediaType + "\"}";
}

} // namespace

std::optional<Document> OpenPage(const ArchiveFolder& archive, const std::string& page)
{
    // The name is checked before the archive is asked, so a name that is no page's opens nothing
    // and ends like a file that is not there.
    const int fd = IsPageName(page) ? archive.OpenFile(page) : -1;
    if (fd < 0) return std::nullopt;
    // The document reads through a descriptor of its own.
    struct Closing {
        // A destructor does the closing so that it happens after FromDescriptor has finished with
        // the descriptor, and also when that call throws.
        int fd;
        ~Closing() { close(fd); }
    } closing{fd};
    return Document::FromDescriptor(fd, page);
}

// Turns the two failures of OpenPage, nothing returned and Error thrown, into one false;
// exceptions of other types pass through. The attributes may already be overwritten when a size
// that is not positive gives false, so use them only after true.
bool ReadPageAttributes(const ArchiveFolder& archive, const std::string& page, PageAttributes& attributes)
{
    try {
        std::optional<Document> document = OpenPage(archive, page);
        if (!document) return false;
        attributes = document->attributes();
        return attributes.width > 0 && attributes.length > 0;
    } catch (const Error&) {
        return false;
    }
}

// The limits stated here are the constants ParseSize enforces, so a client that keeps to them is
// not refused for size. Tiles give a width alone, which in the Image API means square ones. The
// physical scale is inches per pixel: 200 dpi gives 0.005, so 1728 pixels measure 8.64 inches.
std::string ImageInformation(const std::string& base, const std::string& page, const PageAttributes& attributes)
{
    const int32_t width = attributes.width, height = attributes.length;
    const std::string id = base + ImageServicePath(page);
    return "{\"@context\":\"http://iiif.io/api/image/3/context.json\",\"id\":" + JsonString(id) +
           ",\"type\":\"ImageService3\",\"protocol\":\"http://iiif.io/api/image\",\"profile\":\"" + kProfile +
           "\",\"width\":" + std::to_string(width) + ",\"height\":" + std::to_string(height) +
           ",\"maxWidth\":" + std::to_string(kMaxSide) + ",\"maxHeight\":" + std::to_string(kMaxSide) +
           ",\"maxArea\":" + std::to_string(kMaxArea) + ",\"sizes\":" + Sizes(width, height) +
           ",\"tiles\":[{\"width\":" + std::to_string(kTileSide) + ",\"scaleFactors\":" + ScaleFactors(width, height) +
           "}],\"preferredFormats\":[\"png\"],\"extraQualities\":[\"gray\",\"bitonal\"]"
           ",\"extraFeatures\":[\"mirroring\",\"sizeUpscaling\"],\"service\":[{\"@id\":" + JsonString(id + "#resolution") +
           ",\"@type\":\"PhysicalDimensions\",\"profile\":\"http://iiif.io/api/annex/services/physdim\""
           ",\"physicalScale\":" + Decimal(1.0 / attributes.resolution.dpi()) +
           ",\"physicalUnits\":\"in\"}]}";
}

std::string CanvasDocument(const std::string& base, const std::string& page, const PageAttributes& attributes,
                           CanvasPart part)
{
    switch (part) {
    case CanvasPart::Canvas: return WithContext(Canvas(base, page, attributes));
    case CanvasPart::AnnotationPage: return WithContext(AnnotationPage(base, page, attributes));
    // Leaves the switch for the return below, which gives the function a result on its last path
    // too.
    case CanvasPart::Painting: break;
    }
    return WithContext(Painting(base, page, attributes));
}

std::vector<ReadablePage> ReadablePages(const ArchiveFolder& archive, const std::string& folder,
                                        const FolderListing& listing)
{
    std::vector<ReadablePage> pages;
    for (const std::string& entry : listing.pages) {
        const std::string page = JoinedName(folder, entry);
        PageAttributes attributes;
        // A page that cannot be read is left out and the rest keep the listing's order, so one bad
        // file does not cost the folder its manifest. Each call opens every listed page.
        if (ReadPageAttributes(archive, page, attributes)) pages.emplace_back(page, attributes);
    }
    return pages;
}

std::string Manifest(const std::string& base, const ArchiveFolder& archive, const std::string& folder,
                     const FolderListing& listing, const std::string& label)
{
    std::string canvases;
    // Each canvas needs its page's size, which is why the pages are opened here. With no readable
    // page the items are an empty list.
    for (const auto& [page, attributes] : ReadablePages(archive, folder, listing))
        Append(canvases, Canvas(base, page, attributes));
    return "{\"@context\":\"http://iiif.io/api/presentation/3/context.json\",\"id\":" +
           JsonString(base + ManifestPath(folder)) + ",\"type\":\"Manifest\",\"label\":" + Label(label) +
           ",\"rendering\":[" + Rendering(base, folder, "pdf", "Text", "application/pdf", "PDF") + "," +
           Rendering(base, folder, "tiff", "Image", "image/tiff", "TIFF") + "],\"items\":[" + canvases + "]}";
}

std::string AttributesJson(const std::string& page, Document& document)
{
    const PageAttributes& a = document.attributes();
    // Each field begins with its own comma, so something must stand before the first; "page" does.
    const auto field = [](const char* key, long long value) { return std::string(",\"") + key + "\":" + std::to_string(value); };
    return "{\"page\":" + JsonString(page) + field("compression", static_cast<int32_t>(a.compression)) +
           ",\"compressionName\":" + JsonString(CompressionName(a.compression)) + field("width", a.width) +
           field("length", a.length) + field("divisor", a.resolution.divisor()) + ",\"dpi\":" +
           Decimal(a.resolution.dpi()) + field("xPosition", a.xPosition) + field("yPosition", a.yPosition) +
           field("fillOrder", a.fillOrder) + field("dataBytes", static_cast<long long>(document.dataSize())) + "}";
}

// Looks one level down: each subfolder is listed to choose its kind of reference, but no page is
// opened, so a manifest is named for a folder whether or not its pages can be read.
std::string Collection(const std::string& base, const ArchiveFolder& archive, const std::string& folder,
                       const FolderListing& listing, const std::string& label)
{
    std::string items;
    auto add = [&items](const std::string& item) { Append(items, item); };
    if (!listing.pages.empty()) add(Reference(base, ManifestPath(folder), "Manifest", label));
    for (const std::string& entry : listing.folders) {
        const std::string sub = JoinedName(folder, entry);
        FolderListing inside;
        // A subfolder that cannot be listed is passed over and the others still appear.
        if (!archive.List(sub, inside)) continue;
        // Folders are asked about before pages. A subfolder holding both is named as a collection,
        // and its own collection then begins with the manifest of its pages, so neither is lost.
        // One holding neither gets no item.
        if (!inside.folders.empty()) add(Reference(base, CollectionPath(sub), "Collection", entry));
        else if (!inside.pages.empty()) add(Reference(base, ManifestPath(sub), "Manifest", entry));
    }
    return "{\"@context\":\"http://iiif.io/api/presentation/3/context.json\",\"id\":" +
           JsonString(base + CollectionPath(folder)) + ",\"type\":\"Collection\",\"label\":" + Label(label) +
           ",\"items\":[" + items + "]}";
}

} // namespace lumpda::server
