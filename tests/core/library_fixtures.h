// Pages and pixels for the library's tests, and libtiff's own view of them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "lumpda.hpp"

// A bitmap with a pattern that exercises the coders: diagonal strokes,
// solid runs, an inked border, different on every row.
lumpda::Bitmap PatternBitmap(int32_t width, int32_t length, uint32_t seed = 1);

// The pixels libtiff itself decodes from a page's bytes, as 1 = ink rows.
lumpda::Bitmap LibtiffDecode(const lumpda::PageAttributes& attributes, const std::vector<uint8_t>& data);

// The page's bytes as libtiff itself codes the bitmap, in the compression
// and fill order given (Group 3 one-dimensional).
std::vector<uint8_t> LibtiffEncode(const lumpda::Bitmap& bitmap, lumpda::Compression compression, int fillOrder);

// Writes the bitmap as an uncompressed one-strip TIFF at the resolution, in
// the photometric interpretation given (min-is-black inverts the bytes).
void WriteBilevelTiff(const std::string& path, const lumpda::Bitmap& bitmap, bool minIsBlack, float dpi);

// A Group 4 page of the bitmap, at 300 dpi.
lumpda::Page G4Page(const lumpda::Bitmap& bitmap);
