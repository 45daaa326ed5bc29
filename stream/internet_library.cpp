#include "internet_library.h"

#include <atomic>
#include <mutex>

namespace {

constexpr const char* kInternetModule = "lumnet";

// Goes from false to true once and stays; several threads may open streams.
std::atomic<bool> loadFailed{false};
// Held around every load, so that threads that open their first URLs at the
// same moment search for a missing library once between them: the others
// find the flag set. (The dynamic linker serialises loads anyway.)
std::mutex loading;

} // namespace

platform::Module* LoadInternetLibrary()
{
    if (loadFailed.load(std::memory_order_acquire)) return nullptr;
    std::lock_guard hold(loading);
    if (loadFailed.load(std::memory_order_acquire)) return nullptr;
    platform::Module* library = platform::LoadModule(kInternetModule);
    if (!library) loadFailed.store(true, std::memory_order_release);
    return library;
}

bool InternetLibraryLoadFailed() { return loadFailed.load(std::memory_order_acquire); }
