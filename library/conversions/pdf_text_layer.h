// A page's words as invisible text over its image: a content stream that
// places each word on its box in text render mode 3 (neither filled nor
// stroked: nothing is drawn), so that the words can be searched, extracted
// and copied while the page looks as before.
//
// The words are shown in the fonts of pdf_layer_fonts.h, whose glyphs are
// empty and all of one width: each word's font size is its box's height and
// its horizontal scaling (Tz) stretches its advance to its box's width, so
// that extraction tools find each word where it is printed. A page's
// characters get the codes 1 to 255 of its first font in the order they
// come, and those of a second font once the first is full, and so on.
#pragma once

#include <string>
#include <vector>

#include "lumpda_pdf.hpp"

struct PdfTextLayer {
    std::string content;                   // the content stream; "" for a page without words
    std::vector<std::u32string> fonts;     // for font N (/T0, /T1...), the character of each code from 1
};

// The page's size in pixels and points a pixel say where its boxes are.
PdfTextLayer LayOutText(const std::vector<lumpda::TextLayerLine>& lines, int32_t pageLength, double pointsPerPixel);

// The resource name of text layer font N: "/T0".
std::string TextLayerFontName(size_t font);
