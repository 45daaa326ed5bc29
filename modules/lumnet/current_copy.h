// The cached copy of a URL, brought up to date with the server as an HTTP
// cache does: served while fresh by its stored response, otherwise asked for
// again with the validators it has (a 304 keeps it, a new body replaces it),
// and served stale when the server cannot be reached, unless its response
// forbids that.
#pragma once

#include <ctime>
#include <string>

#include "cache_folder.h"

namespace lumnet {

struct CurrentCopy {
    int fd = -1;            // open for reading; -1 when there is nothing to serve
    bool confirmed = false; // the server answered for it just now
};

// The entry opened for reading when it is fresh at now; -1 when it is
// missing, not to be trusted, or stale.
int OpenFreshEntry(const CacheFolder& folder, const std::string& entryName, time_t now);

// The copy of url to serve. With revalidate, a fresh entry is asked for too.
// A new body is written to a partial file (stale partial files of downloads
// that died are removed first) and takes the entry's name once complete; a
// body marked no-store is served from an unnamed file and never kept.
CurrentCopy OpenCurrentCopy(const CacheFolder& folder, const std::string& entryName, const std::string& url,
                            const std::string& agent, bool revalidate);

} // namespace lumnet
