// PDF documents made of PDA pages, written front to back as the pages come:
// one PDF page per PDA page, the page's compressed bytes embedded as they
// are, never decoded and coded again. The writer holds a few bytes for each
// page (where its objects begin, for the cross-reference table), never the
// page itself, so a document of any number of pages needs two pages' bytes
// (one being hashed for the identifier while the next is read).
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
//
// A page may have its words laid over the image as invisible text, which
// changes nothing of the image nor of how the page looks.
//
// The same pages give the same bytes: the file identifier (/ID) is a digest
// of the document's pages, and the creation date is SOURCE_DATE_EPOCH's
// where that is set.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "lumpda.hpp"
#include "lumpda_pdf.hpp"

// A page as the writer takes it: its attributes and its compressed bytes.
struct PdfPage {
    lumpda::PageAttributes attributes;
    std::span<uint8_t> data;
};

// Page `index` (from 0), asked for as the writer comes to it, in the pages'
// order. Its bytes go into `buffer`, which the source may grow: the writer
// lends the same two buffers in turn, so that their room serves every page
// and each page is hashed where it lies (bytes elsewhere are copied once
// more). The writer may change them. It may throw, which fails the PDF.
using PdfPageSource = std::function<PdfPage(size_t index, std::vector<uint8_t>& buffer)>;

struct PdfDocumentInfo {
    std::string title; // UTF-8; the document information's /Title, "" for none
    // Seconds since 1970 (UTC) for /CreationDate; none: SOURCE_DATE_EPOCH
    // where it is set, else the current time.
    std::optional<int64_t> creationTime;
};

// Where the PDF's bytes go, in order: each call hands two pieces to be
// written one after the other (the second often a page's bytes). Throws
// lumpda::Error when they cannot be written.
class PdfSink {
public:
    virtual ~PdfSink() = default;
    virtual void Write(std::span<const uint8_t> first, std::span<const uint8_t> second) = 0;
};

// Writes the `count` pages the source gives as a whole PDF to the sink.
// `outputName` names the output in errors. Throws lumpda::Error:
// ERR_INVALID_PARAMETER for a SOURCE_DATE_EPOCH that is no date (before any
// page is asked for) and for a page that is empty or has a compression a PDF
// image cannot carry here (naming the page, as it comes); what the sink and
// the source throw passes through. With `pageWords`, each page's words go
// over its image as invisible text (pdf_text_layer.h), read from its bytes
// before the writer changes them; what it throws passes through too.
void WritePdf(size_t count, const PdfPageSource& source, const PdfDocumentInfo& info, PdfSink& sink,
              const std::string& outputName, const lumpda::PageWordsReader& pageWords = {});
