#include "handoffs.h"

#include <unistd.h>

#include <deque>
#include <mutex>
#include <thread>
#include <utility>

namespace lumnet {

namespace {

// Enough for every thread of a busy process to be between its two opens.
constexpr size_t kMaxKept = 64;

// A copy is the thread's that downloaded it: another thread's first offline
// open of the same URL must not take it, or the thread it was meant for
// finds none.
struct Kept {
    std::string url;
    std::thread::id thread;
    int fd;
};

std::mutex guard;
std::deque<Kept> kept; // oldest first

} // namespace

void HandOver(const std::string& url, int fd)
{
    if (fd < 0) return;
    std::lock_guard hold(guard);
    if (kept.size() == kMaxKept) {
        close(kept.front().fd);
        kept.pop_front();
    }
    try {
        kept.push_back({url, std::this_thread::get_id(), fd});
    } catch (...) {
        close(fd);
        throw;
    }
}

int TakeHandedOver(const std::string& url)
{
    std::lock_guard hold(guard);
    for (auto copy = kept.rbegin(); copy != kept.rend(); ++copy) {
        if (copy->url != url || copy->thread != std::this_thread::get_id()) continue;
        const int fd = copy->fd;
        kept.erase(std::next(copy).base());
        return fd;
    }
    return -1;
}

} // namespace lumnet
