// Decoding a page's compressed bytes for Python, row by row, with the GIL
// released: to a numpy bool array or to packed bytes. Nothing is allocated
// for the page before its first row has decoded, so a page that claims a
// huge size over bytes that are no CCITT data fails before it costs memory.
#pragma once

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <lumpda.hpp>

// (array of shape (length, width), True = ink; what the decoder met, "" when the page is whole).
pybind11::tuple DecodePixels(const lumpda::PageAttributes& attributes, const pybind11::buffer& data);
// (bytes of the rows packed most significant bit first, 1 = ink; damage as above).
pybind11::tuple DecodeBits(const lumpda::PageAttributes& attributes, const pybind11::buffer& data);
// What is wrong with the page's data, decoded a row at a time (lumpda::CheckPageData), or "".
std::string CheckData(const lumpda::PageAttributes& attributes, const pybind11::buffer& data);

// The pixels of a 2-D bool array as a bitmap (True = ink), the GIL released.
lumpda::Bitmap BitmapOfPixels(const pybind11::array_t<bool>& pixels);
// A bitmap of rows packed most significant bit first, 1 = ink, each row padded to a byte.
lumpda::Bitmap BitmapOfBits(const pybind11::buffer& bits, int32_t width, int32_t length);
