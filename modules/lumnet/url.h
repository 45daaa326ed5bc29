// URLs through libcurl's URL parser: resolving a relative name against a base,
// and the one spelling of a URL that names its cache entry.
#pragma once

#include <optional>
#include <string>

namespace lumnet {

// relative resolved against base; with an empty base, relative must be absolute.
std::optional<std::string> CombineUrl(const char* base, const char* relative);

// The URL as libcurl spells it (scheme and host in lower case, no fragment),
// when its scheme is http, https or ftp; nothing for any other URL.
std::optional<std::string> CanonicalUrl(const char* url);

} // namespace lumnet
