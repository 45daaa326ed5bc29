#include "display_name.h"

#include <cctype>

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

} // namespace

std::string lumpda::DisplayName(const std::string& name)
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
