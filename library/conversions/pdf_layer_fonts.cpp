/*
 * Builds the fonts that a document's text layers refer to, in two phases. While pages are written,
 * Resources gives each pair of code block and face height an object number, and a later page with
 * the same pair gets that number again. After the last page, Finish writes what the fonts share
 * and then one font object under each number handed out. The numbers have to come first because a
 * block may still gain characters while pages are being laid out.
 */
#include "pdf_layer_fonts.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "pdf_flate.h"
#include "pdf_text.h"

namespace {

// The fonts' /FontMatrix of 0.001 undoes this factor, so the two must change together.
constexpr int kUnitsPerEm = 1000;
// A CMap's blocks of mappings hold at most 100 each.
constexpr size_t kMappingsPerBlock = 100;

// The cast drops the fraction, so half a unit is added away from zero first: -0.07 em becomes
// -70.5 and then -70.
std::string Units(double ems) { return std::to_string(static_cast<int>(ems * kUnitsPerEm + (ems < 0 ? -0.5 : 0.5))); }

std::span<const uint8_t> Bytes(const std::string& text)
{
    return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

// A face's box in glyph space: a glyph's advance wide, its height from below the baseline.
std::string FaceBox(int height)
{
    // A face of height 10 is 0.5 em tall, which gives "[0 -100 500 400]".
    const double ems = static_cast<double>(height) / kLayerHeightSteps;
    return "[0 " + Units(-kLayerDescentShare * ems) + " " + Units(kLayerGlyphWidth) + " " +
           Units((1 - kLayerDescentShare) * ems) + "]";
}

std::string CodeHex(size_t code)
{
    // Room for the sixteen digits of the largest size_t, the brackets and the closing null. The
    // CMap's code space is one byte, so codes must stay within FF.
    char text[24];
    std::snprintf(text, sizeof text, "<%02zX>", code);
    return text;
}

std::string Encoding(size_t codes)
{
    // In /Differences a number sets the code of the name after it, and each further name takes the
    // next code. Three codes give "[1 /g /g /g]", so codes 1 to 3 all show the one glyph.
    std::string glyphs;
    for (size_t i = 0; i < codes; ++i) glyphs += " /g";
    return "<< /Type /Encoding /Differences [1" + glyphs + "] >>";
}

// The first width belongs to the font's /FirstChar, code 1, so there must be as many entries as
// codes.
std::string Widths(size_t codes)
{
    std::string widths = "[";
    for (size_t i = 0; i < codes; ++i) {
        if (i) widths += ' ';
        widths += Units(kLayerGlyphWidth);
    }
    return widths + "]";
}

// The ToUnicode CMap of the characters of codes 1, 2...
std::string Map(const std::u32string& characters)
{
    std::string text = "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
                       "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
                       "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
                       "1 begincodespacerange\n<00> <FF>\nendcodespacerange\n";
    // 150 characters make a block of 100 and one of 50; no characters make no block at all.
    for (size_t first = 0; first < characters.size(); first += kMappingsPerBlock) {
        const size_t end = std::min(characters.size(), first + kMappingsPerBlock);
        text += std::to_string(end - first) + " beginbfchar\n";
        // The character at index 0 has code 1, as in the encoding and the widths. One beyond
        // U+FFFF maps to a surrogate pair of eight digits.
        for (size_t i = first; i < end; ++i)
            text += CodeHex(i + 1) + " <" + Utf16Hex(std::u32string_view(characters).substr(i, 1)) + ">\n";
        text += "endbfchar\n";
    }
    return text + "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
}

// What the fonts of one block of codes share.
struct CodeBlock {
    uint32_t encoding;
    uint32_t widths;
    uint32_t map;
    size_t codes;
};

CodeBlock WriteBlock(PdfObjectWriter& objects, const std::u32string& characters)
{
    // The braces evaluate from left to right, so the three objects get consecutive numbers in the
    // order of the fields.
    const CodeBlock block{objects.Reserve(), objects.Reserve(), objects.Reserve(), characters.size()};
    objects.Object(block.encoding, Encoding(block.codes));
    objects.Object(block.widths, Widths(block.codes));
    // Bytes gives only a view, so the compressed string has to live until Object returns.
    const std::string map = Deflated(Map(characters));
    objects.Object(block.map, "<< /Filter /FlateDecode >>", Bytes(map), true);
    return block;
}

// One glyph procedure serves the fonts of all blocks and heights. Its advance must agree with the
// /Widths entries.
uint32_t WriteGlyph(PdfObjectWriter& objects)
{
    const uint32_t glyph = objects.Reserve();
    // d0: the glyph's advance, and nothing drawn.
    objects.Object(glyph, "<< >>", Bytes(Units(kLayerGlyphWidth) + " 0 d0\n"), true);
    return glyph;
}

uint32_t WriteDescriptor(PdfObjectWriter& objects, int height)
{
    const uint32_t descriptor = objects.Reserve();
    // A height of 20 gives an ascent of 800 and a descent of -200, a height of 10 gives 400 and
    // -100.
    const double ems = static_cast<double>(height) / kLayerHeightSteps;
    // Flags 4: a symbolic font, its characters outside the standard Latin set.
    // A Type 3 font's box and cap height are its own (FontBBox); extraction
    // tools take a word's box from the Ascent and Descent here.
    objects.Object(descriptor, "<< /Type /FontDescriptor /FontName /LumpdaTextLayer" + std::to_string(height) +
                                   " /Flags 4 /ItalicAngle 0 /Ascent " + Units((1 - kLayerDescentShare) * ems) +
                                   " /Descent " + Units(-kLayerDescentShare * ems) + " /StemV 0 >>");
    return descriptor;
}

} // namespace

std::string PdfLayerFonts::Resources(PdfObjectWriter& objects, const PdfTextLayer& layer)
{
    std::string resources = "<<";
    for (size_t i = 0; i < layer.faces.size(); ++i) {
        // The 0 only holds the place of a new pair. The resource name comes from the face's index
        // on this page, while the object number is the document's, so /T0 may mean different fonts
        // on different pages.
        auto [font, added] = fonts_.try_emplace({layer.faces[i].codes, layer.faces[i].height}, 0);
        if (added) font->second = objects.Reserve();
        resources += ' ';
        resources += TextLayerFontName(i);
        resources += ' ';
        resources += Reference(font->second);
    }
    return resources + " >>";
}

// Has to follow the last Resources call, since a number reserved after it would get no font
// object.
void PdfLayerFonts::Finish(PdfObjectWriter& objects, const PdfLayerCodes& codes)
{
    if (fonts_.empty()) return;
    std::vector<CodeBlock> blocks;
    // Kept in the order of Blocks, because the block number in a font's key is the index into this
    // vector.
    for (const std::u32string& characters : codes.Blocks()) blocks.push_back(WriteBlock(objects, characters));
    const uint32_t glyph = WriteGlyph(objects);
    std::map<int, uint32_t> descriptors; // by face height
    for (const auto& [face, font] : fonts_) {
        const auto [codesBlock, height] = face;
        const CodeBlock& block = blocks.at(codesBlock);
        // The map runs by block and then by height, so a height can come up again with each block;
        // its descriptor is written only the first time.
        auto [descriptor, added] = descriptors.try_emplace(height, 0);
        if (added) descriptor->second = WriteDescriptor(objects, height);
        // Codes start at 1, so the count of codes is also the last code.
        objects.Object(font, "<< /Type /Font /Subtype /Type3 /FontBBox " + FaceBox(height) +
                                 " /FontMatrix [0.001 0 0 0.001 0 0] /CharProcs << /g " + Reference(glyph) +
                                 " >> /Encoding " + Reference(block.encoding) + " /FirstChar 1 /LastChar " +
                                 std::to_string(block.codes) + " /Widths " + Reference(block.widths) +
                                 " /FontDescriptor " + Reference(descriptor->second) + " /ToUnicode " +
                                 Reference(block.map) + " >>"); // no /Resources: the glyph uses none
    }
}
