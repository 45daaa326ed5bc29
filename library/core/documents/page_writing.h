// Writing a PDA document through a descriptor, for callers that place the
// file themselves (an OutputFile they commit).
#pragma once

#include <span>
#include <string>

#include "lumpda.hpp"

// Writes a document holding the page through the descriptor, from its
// offset, which stays open; attributes the format cannot hold exactly are
// refused or fitted as WritePage does. Error names `shown`.
void WriteDocumentTo(int fd, const std::string& shown, const lumpda::PageAttributes& attributes,
                     std::span<const uint8_t> data, lumpda::Fit fit = lumpda::Fit::Exact);
