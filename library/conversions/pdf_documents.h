// A PDF of PDA documents by name, each opened once as the writer comes to
// it, for its attributes and its bytes, which go straight into a buffer the
// writer lends (the same two serve every page).
#pragma once

#include <functional>
#include <span>
#include <string>
#include <vector>

#include "lumpda_pdf.hpp"
#include "pdf_writer.h"

// Called with each page's bytes as they are read, before they go into the
// PDF; they last until the call returns.
using PdfPageRead = std::function<void(size_t index, const lumpda::PageAttributes&, std::span<const uint8_t> data)>;

// Opens a document of the list; by its name when none is given.
using PdfDocumentOpen = lumpda::PdfDocumentOpener;

// Throws as WritePdf, and Error for a document that cannot be read. `pageWords` as WritePdf's.
void WritePdfOfDocuments(const std::vector<std::string>& documents, const PdfDocumentInfo& info, PdfSink& sink,
                         const std::string& outputName, const PdfPageRead& pageRead = {},
                         const PdfDocumentOpen& open = {}, const lumpda::PageWordsReader& pageWords = {});
