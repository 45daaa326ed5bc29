#include "pdf_text_layer.h"

#include <map>
#include <utility>

#include "pdf_layer_fonts.h"
#include "pdf_text.h"

namespace {

// The codes of one font: 1 to 255 (0 is left out, a string's end to some readers).
constexpr size_t kCodesPerFont = 255;
// Hundredths of a point place a word closer than any printer.
constexpr int kDecimals = 2;

std::string Number(double value) { return PdfNumber(value, kDecimals); }

// The codes of a page's characters in its fonts, given as characters first
// come: a word's characters go into one font, a new one when the last has
// no room for those it lacks, so that extraction tools, which start a new
// word where the font changes, keep the word whole (one of more different
// characters than a font holds is cut where the font fills).
class PageCodes {
public:
    // Characters of a word in one font, as hexadecimal codes.
    struct Run {
        size_t font;
        std::string codes;
    };

    std::vector<Run> Of(const std::u32string& word)
    {
        if (fonts_.empty() || fonts_.back().Lacking(word) > kCodesPerFont - fonts_.back().characters.size())
            fonts_.emplace_back();
        std::vector<Run> runs;
        for (char32_t character : word) {
            unsigned code = fonts_.back().CodeOf(character);
            if (!code && fonts_.back().characters.size() == kCodesPerFont) fonts_.emplace_back();
            if (!code) code = fonts_.back().Add(character);
            if (runs.empty() || runs.back().font != fonts_.size() - 1) runs.push_back({fonts_.size() - 1, ""});
            runs.back().codes += HexDigits(code);
        }
        return runs;
    }

    // For each font, the character of each code from 1.
    std::vector<std::u32string> Fonts() const
    {
        std::vector<std::u32string> fonts;
        for (const Font& font : fonts_) fonts.push_back(font.characters);
        return fonts;
    }

private:
    struct Font {
        std::u32string characters;
        std::map<char32_t, unsigned> codes;

        unsigned CodeOf(char32_t character) const
        {
            const auto found = codes.find(character);
            return found == codes.end() ? 0 : found->second;
        }
        unsigned Add(char32_t character)
        {
            characters += character;
            return codes[character] = static_cast<unsigned>(characters.size());
        }
        // The word's different characters that the font has no code for.
        size_t Lacking(const std::u32string& word) const
        {
            std::u32string lacking;
            for (char32_t character : word)
                if (!CodeOf(character) && lacking.find(character) == std::u32string::npos) lacking += character;
            return lacking.size();
        }
    };

    static std::string HexDigits(unsigned code)
    {
        static const char kDigits[] = "0123456789ABCDEF";
        return {kDigits[code >> 4], kDigits[code & 15]};
    }

    std::vector<Font> fonts_;
};

// Writes the text operators of the words, setting the font, its size and the
// horizontal scaling only where they change from the word before.
class TextOperators {
public:
    TextOperators(int32_t pageLength, double pointsPerPixel) : pageLength_(pageLength), scale_(pointsPerPixel) {}

    void Add(const lumpda::TextLayerWord& word, PageCodes& codes)
    {
        const std::u32string characters = CodePoints(word.text);
        if (characters.empty() || word.box.width() <= 0 || word.box.height() <= 0) return;
        const double points = word.box.height() * scale_;
        const std::string size = Number(points);
        // The advance of the word's glyphs at 100 % is their count times their width.
        const std::string stretch = Number(100 * word.box.width() * scale_ /
                                           (static_cast<double>(characters.size()) * kLayerGlyphWidth * points));
        const double baseline = (pageLength_ - word.box.bottom) * scale_ - kLayerDescent * points;
        if (stretch != stretch_) text_ += (stretch_ = stretch) + " Tz ";
        bool placed = false;
        for (const PageCodes::Run& run : codes.Of(characters)) {
            if (run.font != font_ || size != size_) {
                font_ = run.font;
                size_ = size;
                text_ += TextLayerFontName(run.font) + " " + size + " Tf ";
            }
            // The first run starts the word; the next ones go on where it got to.
            if (!placed) text_ += "1 0 0 1 " + Number(word.box.left * scale_) + " " + Number(baseline) + " Tm ";
            placed = true;
            text_ += "<" + run.codes + "> Tj ";
        }
        text_ += '\n';
    }

    std::string Take() { return text_.empty() ? "" : "BT\n3 Tr\n" + text_ + "ET\n"; }

private:
    int32_t pageLength_;
    double scale_;
    std::string text_;
    size_t font_ = SIZE_MAX;
    std::string size_;
    std::string stretch_;
};

} // namespace

std::string TextLayerFontName(size_t font) { return "/T" + std::to_string(font); }

PdfTextLayer LayOutText(const std::vector<lumpda::TextLayerLine>& lines, int32_t pageLength, double pointsPerPixel)
{
    PageCodes codes;
    TextOperators text(pageLength, pointsPerPixel);
    for (const lumpda::TextLayerLine& line : lines)
        for (const lumpda::TextLayerWord& word : line.words) text.Add(word, codes);
    return {text.Take(), codes.Fonts()};
}
