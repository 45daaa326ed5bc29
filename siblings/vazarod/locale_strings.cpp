#include <cstring>

#include "vazarod.h"

namespace {
// Copies at most size - 1 bytes of text and terminates; nothing for size < 1.
void CopyBounded(char* destination, const char* text, int32_t size)
{
    if (size < 1) return;
    const size_t n = strnlen(text, static_cast<size_t>(size) - 1);
    std::memcpy(destination, text, n);
    destination[n] = '\0';
}
} // namespace

extern "C" {

int32_t LocStrLen(const char* text) { return static_cast<int32_t>(std::strlen(text)); }

const char* LocStrCopy(char* destination, const char* text, int32_t size)
{
    CopyBounded(destination, text, size);
    return destination;
}

const char* LocStrLookup(const char* text, int32_t* size)
{
    if (size) *size = static_cast<int32_t>(std::strlen(text) + 1);
    return nullptr;
}

int32_t LocStrFetch(char* destination, const char* form, int32_t size)
{
    CopyBounded(destination, form, size);
    return 0;
}

} // extern "C"
