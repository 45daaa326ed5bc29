#include "pdf_layer_fonts.h"

#include <algorithm>
#include <cstdio>

#include "pdf_object_writer.h"
#include "pdf_text.h"

namespace {

constexpr int kUnitsPerEm = 1000;
// A CMap's blocks of mappings hold at most 100 each.
constexpr size_t kMappingsPerBlock = 100;

std::string Units(double fraction) { return std::to_string(static_cast<int>(fraction * kUnitsPerEm)); }

// The glyph's box in glyph space: its advance wide, from descent to ascent.
std::string GlyphBox()
{
    return "[0 " + Units(kLayerDescent) + " " + Units(kLayerGlyphWidth) + " " + Units(kLayerAscent) + "]";
}

std::string CodeHex(size_t code)
{
    char text[24];
    std::snprintf(text, sizeof text, "<%02zX>", code);
    return text;
}

} // namespace

std::string LayerGlyphProcedure() { return Units(kLayerGlyphWidth) + " 0 d0\n"; }

std::string LayerFontDescriptor()
{
    // Flags 4: a symbolic font, its characters outside the standard Latin set.
    return "<< /Type /FontDescriptor /FontName /LumpdaTextLayer /Flags 4 /FontBBox " + GlyphBox() +
           " /ItalicAngle 0 /Ascent " + Units(kLayerAscent) + " /Descent " + Units(kLayerDescent) +
           " /CapHeight " + Units(kLayerAscent) + " /StemV 0 >>";
}

std::string LayerFontDictionary(const std::u32string& characters, const PdfLayerFontParts& parts, uint32_t map)
{
    std::string glyphs;
    std::string widths;
    for (size_t i = 0; i < characters.size(); ++i) {
        glyphs += " /g";
        if (i) widths += ' ';
        widths += Units(kLayerGlyphWidth);
    }
    return "<< /Type /Font /Subtype /Type3 /FontBBox " + GlyphBox() + " /FontMatrix [0.001 0 0 0.001 0 0]" +
           " /CharProcs << /g " + Reference(parts.glyph) + " >> /Encoding << /Type /Encoding /Differences [1" +
           glyphs + "] >> /FirstChar 1 /LastChar " + std::to_string(characters.size()) + " /Widths [" + widths +
           "] /FontDescriptor " + Reference(parts.descriptor) + " /Resources << >> /ToUnicode " + Reference(map) +
           " >>";
}

std::string LayerFontMap(const std::u32string& characters)
{
    std::string text = "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
                       "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
                       "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
                       "1 begincodespacerange\n<00> <FF>\nendcodespacerange\n";
    for (size_t first = 0; first < characters.size(); first += kMappingsPerBlock) {
        const size_t end = std::min(characters.size(), first + kMappingsPerBlock);
        text += std::to_string(end - first) + " beginbfchar\n";
        for (size_t i = first; i < end; ++i)
            text += CodeHex(i + 1) + " <" + Utf16Hex(std::u32string_view(characters).substr(i, 1)) + ">\n";
        text += "endbfchar\n";
    }
    return text + "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
}
