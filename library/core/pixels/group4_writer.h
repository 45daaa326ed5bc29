// libtiff's Group 4 coder fed a row at a time: it holds one row and the
// coded bytes, never the page.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "tiff_handle.h"

class Group4Writer {
public:
    // Throws lumpda::Error when the coder cannot start.
    Group4Writer(int32_t width, int32_t length);
    // The next row, rowBytes of (width + 7) / 8, 1 = ink.
    void Add(std::span<const uint8_t> row);
    // The page's Group 4 bytes, fill order 1, once every row has been added.
    std::vector<uint8_t> Finish();

private:
    std::vector<uint8_t> file_; // the one-strip TIFF the coder writes, in memory
    TiffHandle tiff_;
    std::vector<uint8_t> row_; // the coder may work in the buffer it is given
    uint32_t next_ = 0;
};
