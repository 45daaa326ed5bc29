// The per-user cache: one folder, one file per URL named by the URL's hash.
#pragma once

#include <optional>
#include <string>

namespace lumnet {

// The path of the cache entry of a canonical URL, the cache folder being
// created (mode 0700) when missing; nothing when the folder cannot be made or
// is not a folder of this user's. The name reveals nothing of the URL.
std::optional<std::string> CacheEntryPath(const std::string& canonicalUrl);

} // namespace lumnet
