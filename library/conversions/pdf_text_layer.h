// A page's words as invisible text over its image: a content stream that
// places each word on its box in text render mode 3 (neither filled nor
// stroked: nothing is drawn), so that the words can be searched, extracted
// and copied while the page looks as before.
//
// The words are shown in the fonts of pdf_layer_fonts.h, whose glyphs are
// empty and all of one width. Lines of about one size (a paragraph's) share
// a font size, the height of their tallest word, so that extraction tools
// keep them together in lines and blocks; each word has the face (font) whose
// height is nearest its own, stands on its box's bottom, and its horizontal
// scaling (Tz) stretches its advance to its box's width: extraction tools
// find each word where it is printed (its height within a fortieth of the
// font size). The characters' codes are the document's (pdf_layer_codes.h).
#pragma once

#include <string>
#include <vector>

#include "lumpda_pdf.hpp"
#include "pdf_layer_codes.h"

// Font N of a page's layer (its resource name TextLayerFontName(N)).
struct PdfLayerFace {
    size_t codes = 0; // the document's block of codes
    int height = 0;   // in twentieths of the font size, from 1 to 20
};

struct PdfTextLayer {
    std::string content; // the content stream; "" for a page without words
    std::vector<PdfLayerFace> faces;
};

// The page's length in pixels and the points a pixel say where its boxes
// are; its new characters get codes of the document's.
PdfTextLayer LayOutText(const std::vector<lumpda::TextLayerLine>& lines, int32_t pageLength, double pointsPerPixel,
                        PdfLayerCodes& codes);

// The resource name of font N: "/T0".
std::string TextLayerFontName(size_t font);
