// The rules of a private HTTP cache (RFC 9111) over a stored response: may it
// be kept, how long it stays fresh by its own headers, and whether it may be
// served stale when the server cannot be reached. An ftp file, which has no
// such headers, is judged as a response with only a Last-Modified: its
// modification time.
#pragma once

#include <ctime>

#include "stored_response.h"

namespace lumnet {

// False for a response marked no-store: it is served once and never kept.
bool MayStore(const StoredResponse& response);

// True while the response's age is below its freshness lifetime: max-age,
// else Expires, else a tenth of the time since Last-Modified (at most a day),
// else none. no-cache makes the lifetime none.
bool IsFresh(const StoredResponse& response, time_t now);

// True when Last-Modified is at least a second before the response's Date
// (RFC 9110, 8.8.2.2): a file changed again within that second has the same
// Last-Modified, so a later one cannot tell the copy apart by it.
bool HasStrongLastModified(const StoredResponse& response);

// False when no-cache or must-revalidate forbid serving the stale copy
// without asking the server first.
bool MayServeStale(const StoredResponse& response);

} // namespace lumnet
