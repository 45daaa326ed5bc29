// The driver's block allocator: blocks for data that other services fill in
// (the tag library's version resource).
#pragma once

#include <cstddef>
#include <cstdint>

// Bit 0 of the flag word: the block comes zero-filled.
constexpr uint32_t LUMMEM_ZERO_FILL = 0x1;

// A block of size bytes, zero-filled when the flags ask for it; null when it
// cannot be had or size is 0. Release it with LumMemFree.
void* LumMemAlloc(uint32_t flags, size_t size);
void LumMemFree(void* block);
