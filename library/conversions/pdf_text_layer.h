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
// font size).
//
// A page's characters get the codes 1 to 255 of a first block of codes as
// they come, and those of a next block when a word's new characters do not
// fit: a word's characters are in one font, since extraction tools start a
// new word where the font changes (a word of more different characters
// than a block holds is cut where the block fills).
#pragma once

#include <string>
#include <vector>

#include "lumpda_pdf.hpp"

// Font N of a page's layer (its resource name TextLayerFontName(N)).
struct PdfLayerFace {
    size_t codes = 0; // the block of codes
    int height = 0;   // in twentieths of the font size, from 1 to 20
};

struct PdfTextLayer {
    std::string content;                // the content stream; "" for a page without words
    std::vector<std::u32string> codes;  // for each block of codes, the character of each code from 1
    std::vector<PdfLayerFace> faces;
};

// The page's length in pixels and the points a pixel say where its boxes are.
PdfTextLayer LayOutText(const std::vector<lumpda::TextLayerLine>& lines, int32_t pageLength, double pointsPerPixel);

// The resource name of font N: "/T0".
std::string TextLayerFontName(size_t font);
