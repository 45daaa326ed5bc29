// The copies that online opens of this process served, each kept for the next
// offline open of its URL on the same thread. The driver opens a URL offline first and, when
// the cache has no fresh copy, downloads it in an online session and opens
// it offline again: that second open must serve what the server just
// confirmed, even when its response is never fresh (no-cache, max-age=0),
// was never kept (no-store) or was served stale while the server was away.
#pragma once

#include <string>

namespace lumnet {

// Keeps fd (a descriptor of its own, closed in time) for url and the calling
// thread. Only the most
// recent copies are kept; older ones are closed.
void HandOver(const std::string& url, int fd);

// The copy kept for url on the calling thread, now the caller's; -1 when none.
int TakeHandedOver(const std::string& url);

} // namespace lumnet
