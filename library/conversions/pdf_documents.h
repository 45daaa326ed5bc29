// A PDF of PDA documents by name, which holds one page's bytes at a time:
// the documents are opened for their attributes first, and again for their
// bytes as the writer comes to each, which go into one buffer that every
// page reuses.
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

// Throws as WritePdf, and Error for a document that cannot be read or that
// changed between its two openings (ERR_BAD_FORMAT).
void WritePdfOfDocuments(const std::vector<std::string>& documents, const PdfDocumentInfo& info, PdfSink& sink,
                         const std::string& outputName, const PdfPageRead& pageRead = {},
                         const lumpda::PdfDocumentOpener& open = {});
