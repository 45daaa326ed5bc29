// Pixels between the library's packed rows (most significant bit first,
// 1 for ink, each row padded to a whole byte) and numpy's one bool per pixel.
#pragma once

#include <cstddef>
#include <cstdint>

#include <lumpda.hpp>

// Sets the ink pixels of one packed row of `width` pixels in `pixels`, which
// holds False already: bytes of paper are passed over without a write.
void UnpackInkRow(const uint8_t* row, size_t width, bool* pixels);

// Fills the bitmap, white and of its size already, from its width x length
// bools laid out with the given strides in bytes (numpy's), so that any
// view packs without a copy of its own.
void PackPixels(const uint8_t* pixels, ptrdiff_t rowStride, ptrdiff_t columnStride, lumpda::Bitmap& bitmap);
