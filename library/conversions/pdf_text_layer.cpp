#include "pdf_text_layer.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "pdf_layer_fonts.h"
#include "pdf_text.h"

namespace {

// The layer is drawn in pixels (its matrix scales them to points): a box's
// edges are whole pixels, and a baseline is a hundredth of a pixel's
// multiple, since a font size is whole pixels and a face's descent a
// hundredth of it.
constexpr int kDecimals = 2;
// 72 / (1200 / d) points a pixel is 0.06 d: exact in four decimals.
constexpr int kScaleDecimals = 4;

// Lines whose tallest words are less than this factor apart are of one size.
constexpr double kSameSize = 1.35;

std::string Number(double value) { return PdfNumber(value, kDecimals); }

// Writes the text operators of the words, in pixels, setting the font, its
// size and the horizontal scaling only where they change from the word
// before, and moving to each word from the one before (Td), so that a
// line's words repeat the same short moves.
class TextOperators {
public:
    TextOperators(int32_t pageLength, double pointsPerPixel) : pageLength_(pageLength), scale_(pointsPerPixel) {}

    // The words of a line, of the size given in pixels.
    void AddLine(const lumpda::TextLayerLine& line, int32_t size, PdfLayerCodes& codes)
    {
        for (const lumpda::TextLayerWord& word : line.words) Add(word, size, codes);
    }

    std::string Take()
    {
        if (text_.empty()) return "";
        const std::string scale = PdfNumber(scale_, kScaleDecimals);
        return scale + " 0 0 " + scale + " 0 0 cm\nBT\n3 Tr\n" + text_ + "ET\n";
    }
    std::vector<PdfLayerFace> Faces() const { return faces_; }

private:
    void Add(const lumpda::TextLayerWord& word, int32_t lineHeight, PdfLayerCodes& codes)
    {
        const std::u32string characters = CodePoints(word.text);
        if (characters.empty() || word.box.width() <= 0 || word.box.height() <= 0) return;
        const std::string size = std::to_string(lineHeight);
        const int height = std::clamp(
            static_cast<int>(std::lround(kLayerHeightSteps * static_cast<double>(word.box.height()) / lineHeight)), 1,
            kLayerHeightSteps);
        // The advance of the word's glyphs at 100 % is their count times their width.
        const std::string stretch = Number(100 * word.box.width() /
                                           (static_cast<double>(characters.size()) * kLayerGlyphWidth * lineHeight));
        const double baseline =
            (pageLength_ - word.box.bottom) + kLayerDescentShare * lineHeight * height / kLayerHeightSteps;
        if (stretch != stretch_) text_ += (stretch_ = stretch) + " Tz ";
        bool placed = false;
        for (const PdfLayerCodes::Run& run : codes.Of(characters)) {
            const size_t font = Face({run.block, height});
            if (font != font_ || size != size_) {
                font_ = font;
                size_ = size;
                text_ += TextLayerFontName(font) + " " + size + " Tf ";
            }
            // The first run starts the word; the next ones go on where it got to.
            if (!placed) MoveTo(word.box.left, baseline);
            placed = true;
            text_ += "<" + run.codes + "> Tj ";
        }
        text_ += '\n';
    }

    // Td moves from where the word before started, whatever its stretch:
    // counted in hundredths of a pixel, so that the moves add up exactly.
    void MoveTo(double x, double y)
    {
        const long hundredthsX = std::lround(x * 100);
        const long hundredthsY = std::lround(y * 100);
        text_ += Number((hundredthsX - x_) / 100.0) + " " + Number((hundredthsY - y_) / 100.0) + " Td ";
        x_ = hundredthsX;
        y_ = hundredthsY;
    }

    size_t Face(const PdfLayerFace& face)
    {
        for (size_t i = 0; i < faces_.size(); ++i)
            if (faces_[i].codes == face.codes && faces_[i].height == face.height) return i;
        faces_.push_back(face);
        return faces_.size() - 1;
    }

    int32_t pageLength_;
    double scale_;
    std::string text_;
    std::vector<PdfLayerFace> faces_;
    size_t font_ = SIZE_MAX;
    long x_ = 0; // where the word before started, in hundredths of a pixel
    long y_ = 0;
    std::string size_;
    std::string stretch_;
};

int32_t TallestWord(const lumpda::TextLayerLine& line)
{
    int32_t tallest = 0;
    for (const lumpda::TextLayerWord& word : line.words)
        if (word.box.width() > 0) tallest = std::max(tallest, word.box.height());
    return tallest;
}

// The font size of each line in pixels: the tallest word of a run of lines
// of about one size, such as a paragraph's, whose lines some have ascenders
// or descenders and some not (extraction tools would take lines of sizes
// even a little apart for blocks apart).
std::vector<int32_t> LineSizes(const std::vector<lumpda::TextLayerLine>& lines)
{
    std::vector<int32_t> sizes(lines.size());
    size_t start = 0;
    int32_t size = 0;
    for (size_t i = 0; i <= lines.size(); ++i) {
        const int32_t tallest = i < lines.size() ? TallestWord(lines[i]) : 0;
        if (i == lines.size() || tallest > size * kSameSize || tallest < size / kSameSize) {
            std::fill(sizes.begin() + static_cast<long>(start), sizes.begin() + static_cast<long>(i), size);
            start = i;
            size = 0;
        }
        size = std::max(size, tallest);
    }
    return sizes;
}

} // namespace

std::string TextLayerFontName(size_t font) { return "/T" + std::to_string(font); }

PdfTextLayer LayOutText(const std::vector<lumpda::TextLayerLine>& lines, int32_t pageLength, double pointsPerPixel,
                        PdfLayerCodes& codes)
{
    const std::vector<int32_t> sizes = LineSizes(lines);
    TextOperators text(pageLength, pointsPerPixel);
    for (size_t i = 0; i < lines.size(); ++i) text.AddLine(lines[i], sizes[i], codes);
    return {text.Take(), text.Faces()};
}
