// The fonts of a PDF's text layer: Type 3 fonts of the writer's own making
// whose every glyph is the one empty glyph, half an em wide, and whose
// ToUnicode maps give each code's character back, so that any text can be
// shown (and extracted) though nothing of it is drawn.
//
// Extraction tools take a word's box from its font's ascent and descent, and
// keep words of one size on one line: the words of a line share a size, and
// each word's font has the ascent that makes its box as tall as its ink, in
// twentieths of that size (its face). The fonts of one block of the
// document's codes (pdf_layer_codes.h) share one encoding, set of widths and
// ToUnicode map, and every page shows the same font for a block and face.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>

#include "pdf_layer_codes.h"
#include "pdf_object_writer.h"
#include "pdf_text_layer.h"

// A glyph's width in ems, and a face's height: twentieths of the font size,
// a fifth of it below the baseline.
constexpr double kLayerGlyphWidth = 0.5;
constexpr int kLayerHeightSteps = 20;
constexpr double kLayerDescentShare = 0.2;

// The fonts of a document's text layers: numbered where a page first shows
// them, and written at the end, when the blocks of codes are whole.
class PdfLayerFonts {
public:
    // The page's font resources, "<< /T0 N 0 R ... >>".
    std::string Resources(PdfObjectWriter& objects, const PdfTextLayer& layer);
    // Writes the fonts the pages showed, with what they share; nothing where they showed none.
    void Finish(PdfObjectWriter& objects, const PdfLayerCodes& codes);

private:
    std::map<std::pair<size_t, int>, uint32_t> fonts_; // by block of codes and face height
};
