// The codes of a document's text layers: its characters get the codes 1 to
// 255 of a first block of codes as they come, page after page, and those of
// a next block when a word's new characters do not fit. The fonts of a block
// serve every page (pdf_layer_fonts.h), written once the last page has given
// its characters. A word's characters are in one block, since extraction
// tools start a new word where the font changes (a word of more different
// characters than a block holds is cut where the block fills).
#pragma once

#include <map>
#include <string>
#include <vector>

class PdfLayerCodes {
public:
    // Characters of a word in one block, as hexadecimal codes.
    struct Run {
        size_t block;
        std::string codes;
    };

    // The word's codes, its new characters given codes.
    std::vector<Run> Of(const std::u32string& word);

    // For each block, the character of each code from 1.
    std::vector<std::u32string> Blocks() const;

private:
    struct Block {
        std::u32string characters;
        std::map<char32_t, unsigned> codes;

        unsigned CodeOf(char32_t character) const;
        unsigned Add(char32_t character);
        size_t Lacking(const std::u32string& word) const;
    };

    std::vector<Block> blocks_;
};
