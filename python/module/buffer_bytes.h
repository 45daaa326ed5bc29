// The bytes of a Python buffer (bytes, bytearray, memoryview, arrays) as the library takes them.
#pragma once

#include <pybind11/pybind11.h>

#include <cstdint>
#include <span>

inline std::span<const uint8_t> SpanOf(const pybind11::buffer_info& info)
{
    return {static_cast<const uint8_t*>(info.ptr), static_cast<size_t>(info.size * info.itemsize)};
}
