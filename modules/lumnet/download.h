// Fetching a URL into its cache entry.
#pragma once

#include <string>

#include "cache_folder.h"

namespace lumnet {

// Downloads url into the folder's entry of that name. The body goes to a
// partial file beside the entry (stale partial files of downloads that died
// are removed first), renamed over the entry only when the transfer completed
// with a 2xx response (or a complete ftp transfer) of at most 2^31 - 1 bytes,
// and with no redirect from https to plain http; on any failure the partial
// file is removed and an earlier entry stays as it was.
bool DownloadToCache(const std::string& url, const CacheFolder& folder, const std::string& entryName,
                     const std::string& agent);

} // namespace lumnet
