/*
 * Defines the malloc family over glibc's own __libc_ entry points and counts blocks as they come
 * and go. Two atomics shared by all threads hold the bytes in use and their peak. Sizes come from
 * malloc_usable_size, so the figures include the allocator's rounding and no header is added to a
 * block.
 */
#include "heap_counter.h"

#include <malloc.h>

#include <atomic>
#include <cerrno>
#include <cstddef>

// The C library's own allocator, under the names it exports for replacements.
extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* block, size_t size);
void* __libc_memalign(size_t alignment, size_t size);
void __libc_free(void* block);
}

namespace {
std::atomic<int64_t> inUse{0};
std::atomic<int64_t> peak{0};

int64_t SizeOf(void* block) { return block ? static_cast<int64_t>(malloc_usable_size(block)) : 0; }

void* Counted(void* block)
{
    // fetch_add returns the value before the addition, so the size is added again: 1000 in use
    // plus a 24-byte block gives 1024.
    const int64_t now = inUse.fetch_add(SizeOf(block)) + SizeOf(block);
    // A failed exchange reloads seen, so the loop ends once another thread has stored a peak at
    // least as high.
    for (int64_t seen = peak.load(); now > seen && !peak.compare_exchange_weak(seen, now);) {
    }
    return block;
}

void Uncount(void* block) { inUse.fetch_sub(SizeOf(block)); }
} // namespace

HeapFigures CurrentHeap() { return {inUse.load(), peak.load()}; }

void ResetHeapPeak() { peak.store(inUse.load()); }

#define HEAP_HOOK extern "C" __attribute__((visibility("default")))

HEAP_HOOK void* malloc(size_t size) { return Counted(__libc_malloc(size)); }

HEAP_HOOK void* calloc(size_t count, size_t size) { return Counted(__libc_calloc(count, size)); }

HEAP_HOOK void free(void* block)
{
    // Must precede the free, because the size is read from the live block.
    Uncount(block);
    __libc_free(block);
}

HEAP_HOOK void* realloc(void* block, size_t size)
{
    // Taken now, since the old block may be gone after the call.
    const int64_t before = SizeOf(block);
    void* moved = __libc_realloc(block, size);
    // A failed realloc leaves the old block in place; a realloc to 0 frees it.
    if (!moved && size != 0) return nullptr;
    inUse.fetch_sub(before);
    return Counted(moved);
}

HEAP_HOOK void* memalign(size_t alignment, size_t size) { return Counted(__libc_memalign(alignment, size)); }

HEAP_HOOK void* aligned_alloc(size_t alignment, size_t size) { return memalign(alignment, size); }

HEAP_HOOK int posix_memalign(void** out, size_t alignment, size_t size)
{
    void* block = memalign(alignment, size);
    if (!block) return ENOMEM;
    *out = block;
    return 0;
}
