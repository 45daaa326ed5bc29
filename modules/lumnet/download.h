// Fetching a URL into its cache entry.
#pragma once

#include <string>

namespace lumnet {

// Downloads url into entryPath. The body goes to a temporary file beside the
// entry, renamed over it only when the transfer completed with a 2xx response
// (or a complete ftp transfer) of at most 2^31 - 1 bytes; on any failure the
// temporary file is removed and an earlier entry stays as it was.
bool DownloadToCache(const std::string& url, const std::string& entryPath, const std::string& agent);

} // namespace lumnet
