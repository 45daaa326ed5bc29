#include "display_name.h"

#include <cctype>
#include <cstdint>

namespace {

constexpr const char* kMask = "***";

bool IsSchemeCharacter(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
}

bool IsSlash(char c) { return c == '/' || c == '\\'; } // the driver reads a backslash as a slash

// Where the authority of "scheme://authority/..." starts, or npos when the
// name does not begin with a scheme and two slashes.
size_t AuthorityStart(const std::string& name)
{
    const size_t colon = name.find(':');
    if (colon == 0 || colon == std::string::npos || !std::isalpha(static_cast<unsigned char>(name[0])))
        return std::string::npos;
    for (size_t i = 1; i < colon; ++i)
        if (!IsSchemeCharacter(name[i])) return std::string::npos;
    if (name.size() < colon + 3 || !IsSlash(name[colon + 1]) || !IsSlash(name[colon + 2])) return std::string::npos;
    return colon + 3;
}

std::string WithoutPassword(const std::string& name)
{
    const size_t start = AuthorityStart(name);
    if (start == std::string::npos) return name;
    const size_t end = name.find_first_of("/\\?#", start);
    const size_t at = name.rfind('@', end == std::string::npos ? std::string::npos : end - 1);
    if (at == std::string::npos || at < start) return name;
    const size_t colon = name.find(':', start);
    if (colon == std::string::npos || colon > at) return name; // a user name alone is no secret
    return name.substr(0, colon + 1) + kMask + name.substr(at);
}

bool IsControl(unsigned char c) { return c < 0x20 || c == 0x7f; }

// The length of the valid UTF-8 sequence of two to four bytes at `at`, or 0
// where none starts there: a stray continuation byte, a lead byte without its
// continuations, an overlong form, a surrogate, or past U+10FFFF.
size_t MultiByteLength(std::string_view text, size_t at)
{
    static constexpr uint32_t kLeastOfLength[] = {0, 0, 0x80, 0x800, 0x10000};
    const auto lead = static_cast<unsigned char>(text[at]);
    const size_t length = lead >= 0xf0 ? 4 : lead >= 0xe0 ? 3 : lead >= 0xc0 ? 2 : 0;
    if (length == 0 || lead > 0xf4 || at + length > text.size()) return 0;
    uint32_t code = lead & (0x7fu >> length);
    for (size_t i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(text[at + i]);
        if ((next & 0xc0) != 0x80) return 0;
        code = code << 6 | (next & 0x3fu);
    }
    const bool surrogate = code >= 0xd800 && code <= 0xdfff;
    return code < kLeastOfLength[length] || code > 0x10ffff || surrogate ? 0 : length;
}

void AppendEscaped(std::string& out, unsigned char c)
{
    static constexpr char kHex[] = "0123456789abcdef";
    out += "\\x";
    out += kHex[c >> 4];
    out += kHex[c & 0xf];
}

} // namespace

std::string lumpda::DisplayName(const std::string& name) { return PrintableText(WithoutPassword(name)); }

std::string lumpda::PrintableText(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t at = 0; at < text.size();) {
        const auto c = static_cast<unsigned char>(text[at]);
        if (c < 0x80 && !IsControl(c)) {
            out += static_cast<char>(c);
            ++at;
        } else if (const size_t length = c < 0x80 ? 0 : MultiByteLength(text, at); length > 0) {
            out.append(text, at, length);
            at += length;
        } else {
            AppendEscaped(out, c);
            ++at;
        }
    }
    return out;
}

std::string lumpda::JsonString(std::string_view text)
{
    std::string out = "\"";
    for (char c : PrintableText(text)) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}
