/*
 * Builds names by cutting a path at the dot ExtensionStart finds; PagePatternFor makes patterns
 * that NameOfPage can fill.
 */
#include "output_names.h"

#include "document_names.h"

namespace {

// Where the extension starts (the last dot of the last path element), or npos.
size_t ExtensionStart(const std::string& path)
{
    size_t dot = path.rfind('.');
    size_t slash = path.rfind('/');
    // "a.b/c" and "x/.rc" have no extension. Without a slash, slash + 1 wraps from npos to 0, so
    // ".rc" has none either.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash) || dot == slash + 1)
        return std::string::npos;
    return dot;
}

} // namespace

std::string ReplaceExtension(const std::string& path, const std::string& extension)
{
    // With npos, substr keeps the whole path.
    return path.substr(0, ExtensionStart(path)) + extension;
}

std::string OutputNameFor(const std::string& input, const std::string& extension)
{
    if (NamesLocalFile(input)) return ReplaceExtension(LocalPath(input), extension);
    // Without a separator, npos + 1 is 0 and the whole name stays; a name ending in one leaves
    // nothing, hence "page".
    std::string last = input.substr(input.find_last_of("/\\") + 1);
    return ReplaceExtension(last.empty() ? "page" : last, extension);
}

std::string PagePatternFor(const std::string& path)
{
    size_t dot = ExtensionStart(path);
    if (dot == std::string::npos) return path + "-%d";
    return path.substr(0, dot) + "-%d" + path.substr(dot);
}

std::string NameOfPage(const std::string& pattern, int page)
{
    size_t at = pattern.find("%d");
    return pattern.substr(0, at) + std::to_string(page) + pattern.substr(at + 2);
}
