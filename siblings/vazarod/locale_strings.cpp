// Display texts in the form to show. This build knows no other language, so
// the form to show of a text is the text itself; what this library guarantees
// is that no text, however long, is read or written beyond its bounds.
#include <cstring>

#include "vazarod.h"

namespace {

// The length of a text (a null text is empty), kept within the 32-bit sizes
// the interface speaks in, with room for a terminator.
int32_t BoundedLength(const char* text)
{
    if (!text) return 0;
    const size_t n = std::strlen(text);
    return n < INT32_MAX ? static_cast<int32_t>(n) : INT32_MAX - 1;
}

// Copies at most size - 1 bytes of text and terminates; nothing for size < 1.
void CopyBounded(char* destination, const char* text, int32_t size)
{
    if (!destination || size < 1) return;
    const size_t n = text ? strnlen(text, static_cast<size_t>(size) - 1) : 0;
    if (n > 0) std::memcpy(destination, text, n);
    destination[n] = '\0';
}

} // namespace

extern "C" {

int32_t LocStrLen(const char* text) { return BoundedLength(text); }

const char* LocStrCopy(char* destination, const char* text, int32_t size)
{
    CopyBounded(destination, text, size);
    return destination;
}

const char* LocStrLookup(const char* text, int32_t* size)
{
    if (size) *size = BoundedLength(text) + 1;
    return nullptr;
}

int32_t LocStrFetch(char* destination, const char* form, int32_t size)
{
    CopyBounded(destination, form, size);
    return 0;
}

} // extern "C"
