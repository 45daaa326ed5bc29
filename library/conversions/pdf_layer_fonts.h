// The fonts of a PDF's text layer: Type 3 fonts of the writer's own making
// whose every glyph is the one empty glyph, half an em wide, and whose
// ToUnicode maps give each code's character back, so that any text can be
// shown (and extracted) though nothing of it is drawn.
//
// Extraction tools take a word's box from its font's ascent and descent, and
// keep words of one size on one line: the words of a line share a size, and
// each word's font has the ascent that makes its box as tall as its ink, in
// twentieths of that size (its face). A page's fonts share one encoding, set
// of widths and ToUnicode map for each block of its codes (pdf_text_layer.h).
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "pdf_object_writer.h"
#include "pdf_text_layer.h"

// A glyph's width in ems, and a face's height: twentieths of the font size,
// a fifth of it below the baseline.
constexpr double kLayerGlyphWidth = 0.5;
constexpr int kLayerHeightSteps = 20;
constexpr double kLayerDescentShare = 0.2;

// The fonts of a document's text layers: the glyph and each face's font
// descriptor written once, where a page first needs them.
class PdfLayerFonts {
public:
    // Writes the fonts of the page's layer; its font resources, "<< /T0 N 0 R ... >>".
    std::string Write(PdfObjectWriter& objects, const PdfTextLayer& layer);

private:
    uint32_t Glyph(PdfObjectWriter& objects);
    uint32_t Descriptor(PdfObjectWriter& objects, int height);

    uint32_t glyph_ = 0;
    std::map<int, uint32_t> descriptors_; // by face height
};
