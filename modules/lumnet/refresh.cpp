/*
 * Remembers, for the life of the process, which URLs a server has already answered for. The set is
 * shared by all threads under one mutex, and stays untouched unless the environment asks for a
 * refresh.
 */
#include "refresh.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>

#include "lumnet.h"

namespace lumnet {

namespace {

std::mutex guard;
std::set<std::string> refreshed;

bool RefreshAsked()
{
    const char* value = std::getenv(LUMNET_REFRESH_VARIABLE);
    return value && std::strcmp(value, "1") == 0;
}

} // namespace

bool AwaitsRefresh(const std::string& url)
{
    if (!RefreshAsked()) return false;
    std::lock_guard hold(guard);
    return refreshed.count(url) == 0;
}

void NoteRefreshed(const std::string& url)
{
    if (!RefreshAsked()) return;
    std::lock_guard hold(guard);
    refreshed.insert(url);
}

} // namespace lumnet
