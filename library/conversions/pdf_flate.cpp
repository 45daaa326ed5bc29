#include "pdf_flate.h"

#include <zlib.h>

#include <new>

std::string Deflated(const std::string& text)
{
    uLongf size = compressBound(static_cast<uLong>(text.size()));
    std::string compressed(size, '\0');
    if (compress2(reinterpret_cast<Bytef*>(compressed.data()), &size, reinterpret_cast<const Bytef*>(text.data()),
                  static_cast<uLong>(text.size()), Z_BEST_COMPRESSION) != Z_OK)
        throw std::bad_alloc(); // the room is the bound zlib gives: only its memory can fail
    compressed.resize(size);
    return compressed;
}
