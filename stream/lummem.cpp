/*
 * Hands out C heap blocks; LumMemFree also takes null, which std::free ignores.
 */
#include "lummem.h"

#include <cstdlib>

void* LumMemAlloc(uint32_t flags, size_t size)
{
    if (size == 0) return nullptr;
    return (flags & LUMMEM_ZERO_FILL) ? std::calloc(1, size) : std::malloc(size);
}

void LumMemFree(void* block) { std::free(block); }
