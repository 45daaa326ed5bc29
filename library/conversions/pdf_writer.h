// PDF documents made of PDA pages with libqpdf: one PDF page per PDA page, the
// page's compressed bytes embedded as they are, never decoded and coded again.
//
// Each page becomes a 1-bit image XObject (a stencil mask painting the black
// pixels) drawn over the whole page: Group 4 data as a CCITTFax image with
// K -1, 1-D Group 3 data with K 0, each with its columns and rows;
// uncompressed rows as they are, with a Decode array that makes a set bit
// black, as on a PDA page. PDF reads image bytes most
// significant bit first, so data of fill order 2 has the bits of each byte
// reversed, which changes their order in the byte and nothing else. The
// page measures the image at its exact resolution of 1200 / divisor dpi, so
// that a renderer at that resolution draws one pixel for each pixel.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "lumpda.hpp"

// The compressed bytes of page `index` (from 0), asked for as the writer
// comes to it, in the pages' order; they need to stay only until the next
// call (so that one buffer may serve every page), and the writer may change
// them. It may throw, which fails the PDF.
using PdfDataSource = std::function<std::span<uint8_t>(size_t index)>;

struct PdfDocumentInfo {
    std::string title; // UTF-8; the document information's /Title
};

// Writes the pages, of these attributes and the bytes the source gives, as a
// whole PDF to the descriptor, from where it stands;
// the document information has the title and the current time as its
// creation date. `outputName` names the output in errors. Throws
// lumpda::Error: ERR_INVALID_PARAMETER for a page that is empty or has a
// compression a PDF image cannot carry here (naming the page), ERR_WRITE_FAILED
// with the system's reason when the descriptor takes no more.
void WritePdf(std::span<const lumpda::PageAttributes> pages, const PdfDataSource& source, const PdfDocumentInfo& info,
              int fd, const std::string& outputName);
