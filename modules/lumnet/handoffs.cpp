#include "handoffs.h"

#include <unistd.h>

#include <deque>
#include <mutex>
#include <utility>

namespace lumnet {

namespace {

// Enough for every thread of a busy process to be between its two opens.
constexpr size_t kMaxKept = 64;

std::mutex guard;
std::deque<std::pair<std::string, int>> kept; // oldest first

} // namespace

void HandOver(const std::string& url, int fd)
{
    if (fd < 0) return;
    std::lock_guard hold(guard);
    if (kept.size() == kMaxKept) {
        close(kept.front().second);
        kept.pop_front();
    }
    try {
        kept.emplace_back(url, fd);
    } catch (...) {
        close(fd);
        throw;
    }
}

int TakeHandedOver(const std::string& url)
{
    std::lock_guard hold(guard);
    for (auto copy = kept.rbegin(); copy != kept.rend(); ++copy) {
        if (copy->first != url) continue;
        const int fd = copy->second;
        kept.erase(std::next(copy).base());
        return fd;
    }
    return -1;
}

} // namespace lumnet
