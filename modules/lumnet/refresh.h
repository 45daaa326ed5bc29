// A refresh asked for by the process's environment: with LUMNET_REFRESH=1,
// each URL is revalidated with its server the first time this process opens
// it, whatever the freshness of its cached copy.
#pragma once

#include <string>

namespace lumnet {

// True while url still awaits the refresh asked for.
bool AwaitsRefresh(const std::string& url);

// Records that the server answered for url in this process.
void NoteRefreshed(const std::string& url);

} // namespace lumnet
