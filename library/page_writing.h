// Writing a PDA document straight into a file, for callers that place the
// file themselves (a temporary file they move into place).
#pragma once

#include <span>
#include <string>

#include "lumpda.hpp"

// Writes a document holding the page into the file at `path`, which is
// created or emptied; attributes the format cannot hold exactly are refused
// or fitted as WritePage does. Error names `shown`.
void WriteDocumentFile(const std::string& path, const std::string& shown, const lumpda::PageAttributes& attributes,
                       std::span<const uint8_t> data, lumpda::Fit fit = lumpda::Fit::Exact);
