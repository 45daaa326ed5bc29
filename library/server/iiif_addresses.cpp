/*
 * Spells the server's paths from archive names and turns percent-encoded text back into bytes.
 * Folder names keep their '/' as path separators, while page names are encoded whole, so that a
 * page fills a single path segment whatever its depth.
 */
#include "iiif_addresses.h"

#include <cctype>

namespace lumpda::server {

namespace {

constexpr char kHex[] = "0123456789ABCDEF";

int HexValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Each component of the name encoded, the '/' between them kept.
std::string EncodedComponents(const std::string& name)
{
    std::string path;
    size_t start = 0;
    while (true) {
        const size_t end = name.find('/', start);
        // Encoded piece by piece, since PercentEncoded would turn '/' into %2F: "a b/c" gives
        // "a%20b/c". An empty name gives an empty path.
        path += PercentEncoded(name.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) return path;
        path += '/';
        start = end + 1;
    }
}

std::string FolderPath(const std::string& folder, const std::string& document)
{
    return folder.empty() ? "/iiif/" + document : "/iiif/folders/" + EncodedComponents(folder) + "/" + document;
}

} // namespace

std::string PercentEncoded(const std::string& text)
{
    std::string out;
    // Unsigned, because isalnum is undefined for negative values and the shift below needs 0 to
    // 15: byte C3 gives "%C3".
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

bool PercentDecoded(const std::string& text, std::string& decoded)
{
    // Cleared before `text` is read, so the two must be different strings. After a false return it
    // holds the part decoded so far.
    decoded.clear();
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            decoded += text[i];
            continue;
        }
        // Both digits must lie within the text: "%41" passes with 2 < 3, "%4" fails with 2 < 2.
        // "%2F" gives 2 * 16 + 15 = 47, the '/'.
        const int high = i + 2 < text.size() ? HexValue(text[i + 1]) : -1;
        const int low = i + 2 < text.size() ? HexValue(text[i + 2]) : -1;
        if (high < 0 || low < 0) return false;
        decoded += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return true;
}

std::string CollectionPath(const std::string& folder) { return FolderPath(folder, "collection.json"); }

std::string ManifestPath(const std::string& folder) { return FolderPath(folder, "manifest.json"); }

std::string ImageServicePath(const std::string& page) { return "/iiif/image/" + PercentEncoded(page); }

std::string CanvasPath(const std::string& page) { return "/iiif/canvas/" + PercentEncoded(page); }

std::string DownloadPath(const std::string& folder, const std::string& format)
{
    std::string path = "/download/";
    path += format;
    // No trailing '/' for the top folder: "/download/pdf", but "/download/pdf/maps" for "maps".
    if (!folder.empty()) path += '/';
    return path + EncodedComponents(folder);
}

std::string JoinedName(const std::string& folder, const std::string& entry)
{
    // A plain archive name, not yet encoded; the top folder adds no leading '/'.
    return folder.empty() ? entry : folder + "/" + entry;
}

} // namespace lumpda::server
