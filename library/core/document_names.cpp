#include "document_names.h"

#include <strings.h>

namespace {

bool HasPrefixIgnoringCase(const std::string& name, std::string_view prefix)
{
    return name.size() >= prefix.size() && strncasecmp(name.c_str(), prefix.data(), prefix.size()) == 0;
}

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// The driver turns the separators after "mem:" into "//" before it looks for
// the module's prefix, which it compares in its letter case.
bool IsMemoryName(const std::string& name)
{
    return name.size() >= 6 && name.compare(0, 4, "mem:") == 0 && IsSeparator(name[4]) && IsSeparator(name[5]);
}

} // namespace

bool NamesUrl(const std::string& name)
{
    return HasPrefixIgnoringCase(name, "http:") || HasPrefixIgnoringCase(name, "https:") ||
           HasPrefixIgnoringCase(name, "ftp:");
}

bool HasFilePrefix(const std::string& name) { return HasPrefixIgnoringCase(name, kFilePrefix); }

bool lumpda::NamesLocalFile(const std::string& name) { return !IsMemoryName(name) && !NamesUrl(name); }

std::string lumpda::LocalPath(const std::string& name) { return HasFilePrefix(name) ? name.substr(kFilePrefix.size()) : name; }
