/*
 * Gives characters codes in blocks and spells words as hexadecimal runs of those codes. Only the
 * last block is searched or extended, so a character coded in an earlier block gets a new code in
 * a later one.
 */
#include "pdf_layer_codes.h"

namespace {

// The codes of one block: 1 to 255 (0 is left out, a string's end to some readers).
constexpr size_t kCodesPerBlock = 255;

// Holds for codes up to 255, as two digits: 10 gives "0A".
std::string HexDigits(unsigned code)
{
    static const char kDigits[] = "0123456789ABCDEF";
    return {kDigits[code >> 4], kDigits[code & 15]};
}

} // namespace

std::vector<PdfLayerCodes::Run> PdfLayerCodes::Of(const std::u32string& word)
{
    // With 250 characters in the block, a word lacking 5 still fits, while one lacking 6 starts a
    // new block.
    if (blocks_.empty() || blocks_.back().Lacking(word) > kCodesPerBlock - blocks_.back().characters.size())
        blocks_.emplace_back();
    std::vector<Run> runs;
    for (char32_t character : word) {
        unsigned code = blocks_.back().CodeOf(character);
        // Reached when one word has more than 255 different characters; the block index then
        // changes and a new run begins below.
        if (!code && blocks_.back().characters.size() == kCodesPerBlock) blocks_.emplace_back();
        if (!code) code = blocks_.back().Add(character);
        if (runs.empty() || runs.back().block != blocks_.size() - 1) runs.push_back({blocks_.size() - 1, ""});
        runs.back().codes += HexDigits(code);
    }
    return runs;
}

std::vector<std::u32string> PdfLayerCodes::Blocks() const
{
    std::vector<std::u32string> blocks;
    for (const Block& block : blocks_) blocks.push_back(block.characters);
    return blocks;
}

unsigned PdfLayerCodes::Block::CodeOf(char32_t character) const
{
    const auto found = codes.find(character);
    return found == codes.end() ? 0 : found->second;
}

unsigned PdfLayerCodes::Block::Add(char32_t character)
{
    characters += character;
    // The size after appending is the code, so code n stands for characters[n - 1] and 0 stays
    // free to mean absent.
    return codes[character] = static_cast<unsigned>(characters.size());
}

// The word's different characters that the block has no code for.
size_t PdfLayerCodes::Block::Lacking(const std::u32string& word) const
{
    std::u32string lacking;
    // A repeated character is counted once, as it needs one code.
    for (char32_t character : word)
        if (!CodeOf(character) && lacking.find(character) == std::u32string::npos) lacking += character;
    return lacking.size();
}
