// RecognizedPage's words and plain text, as read.
#include "lumpda_recognition.hpp"

namespace lumpda {

// Block and line bounds are dropped and the order of the walk is kept; no blocks give an empty
// vector.
std::vector<RecognizedWord> RecognizedPage::Words() const
{
    std::vector<RecognizedWord> words;
    for (const RecognizedBlock& block : blocks)
        for (const RecognizedLine& line : block.lines)
            words.insert(words.end(), line.words.begin(), line.words.end());
    return words;
}

std::string RecognizedPage::Text() const
{
    std::string text;
    for (const RecognizedBlock& block : blocks) {
        // Each line already ends in a newline, so this one leaves a blank line between blocks.
        if (!text.empty())
            text += '\n';
        for (const RecognizedLine& line : block.lines) {
            for (size_t i = 0; i < line.words.size(); ++i)
                text.append(i ? " " : "").append(line.words[i].text);
            text += '\n';
        }
    }
    return text;
}

} // namespace lumpda
