#include "internet_library.h"

#include <atomic>

namespace {

constexpr const char* kInternetModule = "lumnet";

// Goes from false to true once and stays; several threads may open streams.
std::atomic<bool> loadFailed{false};

} // namespace

platform::Module* LoadInternetLibrary()
{
    if (loadFailed.load(std::memory_order_acquire)) return nullptr;
    platform::Module* library = platform::LoadModule(kInternetModule);
    if (!library) loadFailed.store(true, std::memory_order_release);
    return library;
}

bool InternetLibraryLoadFailed() { return loadFailed.load(std::memory_order_acquire); }
