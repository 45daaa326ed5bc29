// Recognize: a bitmap handed to the thread's engine, its results walked into
// blocks, lines and words in the engine's reading order.
#include <memory>

#include <tesseract/baseapi.h>
#include <tesseract/resultiterator.h>

#include "language_list.h"
#include "lumpda_recognition.hpp"
#include "single_thread_loops.h"
#include "thread_engine.h"

namespace lumpda {
namespace {

// The engine takes 1 for paper in a bilevel image, the page has 1 for ink.
std::vector<uint8_t> PaperAsOnes(const Bitmap& bitmap)
{
    std::vector<uint8_t> bits = bitmap.bits();
    for (uint8_t& byte : bits)
        byte = static_cast<uint8_t>(~byte);
    return bits;
}

PixelBox BoxAt(const tesseract::PageIterator& at, tesseract::PageIteratorLevel level)
{
    PixelBox box;
    at.BoundingBox(level, &box.left, &box.top, &box.right, &box.bottom);
    return box;
}

std::string TextAt(const tesseract::ResultIterator& at)
{
    std::unique_ptr<char[]> text(at.GetUTF8Text(tesseract::RIL_WORD));
    return text ? std::string(text.get()) : std::string();
}

// A word of spaces only: what the engine gives for a rule it found, such as a table's.
bool Blank(const std::string& text) { return text.find_first_not_of(' ') == std::string::npos; }

// Each word goes into the line and block it begins, opened as the iterator
// enters them; a block or line of no words is left out.
std::vector<RecognizedBlock> ReadResults(tesseract::ResultIterator& at)
{
    std::vector<RecognizedBlock> blocks;
    bool blockOpen = false;
    bool lineOpen = false;
    do {
        blockOpen = blockOpen && !at.IsAtBeginningOf(tesseract::RIL_BLOCK);
        lineOpen = lineOpen && blockOpen && !at.IsAtBeginningOf(tesseract::RIL_TEXTLINE);
        if (at.Empty(tesseract::RIL_WORD))
            continue;
        std::string text = TextAt(at);
        if (Blank(text))
            continue;
        if (!blockOpen)
            blocks.push_back({BoxAt(at, tesseract::RIL_BLOCK), {}});
        std::vector<RecognizedLine>& lines = blocks.back().lines;
        if (!lineOpen)
            lines.push_back({BoxAt(at, tesseract::RIL_TEXTLINE), {}});
        blockOpen = lineOpen = true;
        lines.back().words.push_back({text, BoxAt(at, tesseract::RIL_WORD), at.Confidence(tesseract::RIL_WORD)});
    } while (at.Next(tesseract::RIL_WORD));
    return blocks;
}

} // namespace

RecognizedPage Recognize(const Bitmap& bitmap, Resolution resolution, const RecognitionOptions& options)
{
    LanguageNames(options.languages); // checked before the engine sees them
    RecognizedPage page{bitmap.width(), bitmap.length(), resolution, {}};
    if (bitmap.width() == 0 || bitmap.length() == 0)
        return page;
    tesseract::TessBaseAPI& engine = ThreadEngine(options.languages);
    SingleThreadLoops oneThread;
    std::vector<uint8_t> bits = PaperAsOnes(bitmap);
    engine.SetImage(bits.data(), bitmap.width(), bitmap.length(), 0, static_cast<int>(bitmap.rowBytes()));
    engine.SetSourceResolution(static_cast<int>(resolution.dpi() + 0.5));
    if (engine.Recognize(nullptr) != 0)
        throw Error(ERR_NO_MEMORY, "", "the recognition engine failed on the page");
    std::unique_ptr<tesseract::ResultIterator> results(engine.GetIterator());
    if (results)
        page.blocks = ReadResults(*results);
    engine.Clear();
    return page;
}

RecognizedPage Recognize(const Page& page, const RecognitionOptions& options)
{
    return Recognize(DecodePage(page.attributes, page.data), page.attributes.resolution, options);
}

RecognizedPage Recognize(Document& document, const RecognitionOptions& options)
{
    return Recognize(document.Decode(), document.attributes().resolution, options);
}

} // namespace lumpda
