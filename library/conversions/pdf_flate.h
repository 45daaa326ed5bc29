// Streams of text a PDF holds compressed (FlateDecode): the text layers'
// content and maps, a few kilobytes a page that compress to a fraction.
#pragma once

#include <string>

// The text compressed by zlib; throws std::bad_alloc where zlib has no memory.
std::string Deflated(const std::string& text);
