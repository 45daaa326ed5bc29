/*
 * Builds output names and page names out of input names and patterns. Both kinds of name share one
 * rule for where an extension starts, and checking a pattern and filling it in share one parser,
 * so they agree on what a conversion is. NameOfPage reports no malformed pattern, so
 * PagePatternProblem has to be asked first.
 */
#include "output_names.h"

#include "lumpda.hpp"

using lumpda::LocalPath;
using lumpda::NamesLocalFile;

namespace {

// Where the extension starts (the last dot of the last path element), or npos.
size_t ExtensionStart(const std::string& path)
{
    size_t dot = path.rfind('.');
    size_t slash = path.rfind('/');
    // Without a slash, slash + 1 wraps to 0, so the last test also catches a leading dot there:
    // ".profile" and "a/.profile" both have no extension.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash) || dot == slash + 1)
        return std::string::npos;
    return dot;
}

} // namespace

std::string ReplaceExtension(const std::string& path, const std::string& extension)
{
    return path.substr(0, ExtensionStart(path)) + extension;
}

std::string OutputNameFor(const std::string& input, const std::string& extension)
{
    if (NamesLocalFile(input)) return ReplaceExtension(LocalPath(input), extension);
    // With no separator, npos + 1 is 0 and the whole input is taken; an input ending in a
    // separator leaves nothing, hence "page".
    std::string last = input.substr(input.find_last_of("/\\") + 1);
    return ReplaceExtension(last.empty() ? "page" : last, extension);
}

std::string PagePatternFor(const std::string& path)
{
    std::string escaped; // a percent sign of the name stays one
    for (char c : path) escaped += c == '%' ? std::string("%%") : std::string(1, c);
    // Searched after the escaping, so that the position counts the doubled percent signs:
    // "50%.pda" becomes "50%%-%d.pda".
    size_t dot = ExtensionStart(escaped);
    if (dot == std::string::npos) return escaped + "-%d";
    return escaped.substr(0, dot) + "-%d" + escaped.substr(dot);
}

namespace {

constexpr size_t kMaxPageWidth = 2; // digits of a width: up to %99d

// A conversion for the page number at `at` (just after its %): its width and
// whether it pads with zeros; returns the length after the %, or 0 when it is none.
size_t PageConversion(const std::string& pattern, size_t at, int& width, bool& zeros)
{
    size_t i = at;
    zeros = i < pattern.size() && pattern[i] == '0';
    if (zeros) ++i;
    size_t digits = 0;
    width = 0;
    // The digit limit keeps the width from overflowing: "%100d" stops before its last 0, which is
    // no d, so it is refused. For "%03d" the 0 is already taken as the flag, the width is 3 and
    // the length returned is 3.
    while (i < pattern.size() && pattern[i] >= '0' && pattern[i] <= '9' && digits < kMaxPageWidth) {
        width = width * 10 + (pattern[i++] - '0');
        ++digits;
    }
    if (i >= pattern.size() || pattern[i] != 'd') return 0;
    return i + 1 - at;
}

} // namespace

std::string PagePatternProblem(const std::string& pattern)
{
    int conversions = 0;
    for (size_t at = pattern.find('%'); at != std::string::npos; at = pattern.find('%', at)) {
        // The pair is skipped whole, so the second percent sign of "%%d" does not start a
        // conversion.
        if (at + 1 < pattern.size() && pattern[at + 1] == '%') {
            at += 2;
            continue;
        }
        int width = 0;
        bool zeros = false;
        size_t length = PageConversion(pattern, at + 1, width, zeros);
        if (length == 0) return "takes %d, %3d or %03d for the page number and %% for a percent sign";
        ++conversions;
        at += 1 + length;
    }
    return conversions == 1 ? "" : "needs exactly one %d, for the page number";
}

std::string NameOfPage(const std::string& pattern, int64_t page)
{
    std::string name;
    for (size_t i = 0; i < pattern.size(); ++i) {
        int width = 0;
        bool zeros = false;
        size_t length = pattern[i] == '%' ? PageConversion(pattern, i + 1, width, zeros) : 0;
        if (pattern[i] == '%' && i + 1 < pattern.size() && pattern[i + 1] == '%') {
            name += '%';
            ++i;
        } else if (length > 0) {
            std::string digits = std::to_string(page);
            // The size test also keeps the unsigned subtraction from wrapping. With %03d, page 7
            // gives "007", and page 1234 stays uncut.
            if (digits.size() < static_cast<size_t>(width)) digits.insert(0, width - digits.size(), zeros ? '0' : ' ');
            name += digits;
            i += length;
        } else {
            name += pattern[i];
        }
    }
    return name;
}

std::string NameOfTiffPage(const std::string& output, const std::string& pattern, int64_t page, int64_t pages)
{
    // A pattern applies even to a single page. Without one, a single page's output is used as it
    // stands, its percent signs never read as conversions.
    if (!pattern.empty()) return NameOfPage(pattern, page);
    return pages > 1 ? NameOfPage(PagePatternFor(output), page) : output;
}
