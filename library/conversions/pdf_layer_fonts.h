// The fonts of a PDF's text layer: Type 3 fonts of the writer's own making
// whose every glyph is the one empty glyph, half an em wide, and whose
// ToUnicode map gives each code's character back, so that any text can be
// shown (and extracted) though nothing of it is drawn.
#pragma once

#include <cstdint>
#include <string>

// What every text layer font of a document shares, written once: the empty
// glyph's procedure and the font descriptor.
struct PdfLayerFontParts {
    uint32_t glyph = 0;
    uint32_t descriptor = 0;
};

// A glyph's width in the fonts' glyph space (of 1000 units an em), and where
// the descriptor puts the ascent and descent, as fractions of the font
// size: a word's box runs from descent below its baseline to ascent above it.
constexpr double kLayerGlyphWidth = 0.5;
constexpr double kLayerAscent = 0.8;
constexpr double kLayerDescent = -0.2;

// The empty glyph's content stream.
std::string LayerGlyphProcedure();
// The font descriptor's dictionary.
std::string LayerFontDescriptor();
// The font dictionary for the characters of codes 1, 2...; its ToUnicode map is object `map`.
std::string LayerFontDictionary(const std::u32string& characters, const PdfLayerFontParts& parts, uint32_t map);
// The ToUnicode CMap of the characters of codes 1, 2...
std::string LayerFontMap(const std::u32string& characters);
