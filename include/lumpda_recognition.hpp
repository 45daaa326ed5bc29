// lumpda_recognition.hpp: the words printed on a page, read by the
// recognition engine (libtesseract), with their boxes and confidences, in
// lines and blocks in reading order.
//
// Link with liblumpdaxx_recognition (CMake: the target
// lumpda::recognition), which brings liblumpdaxx (lumpda.hpp) with it. Only
// programs that link it load the engine: the core and the conversions never do.
//
//   lumpda::Document page("letter/page1.pda");
//   lumpda::RecognizedPage text = lumpda::Recognize(page);
//   for (const lumpda::RecognizedWord& word : text.Words())
//       std::cout << word.text << " at " << word.box.left << "," << word.box.top << "\n";
//
// Engines. Each thread that recognises keeps one engine of its own for the
// languages it last used, loaded on its first page and reused for the next
// ones (loading takes a good part of a second); a thread that asks for other
// languages loads them anew. Any number of threads may recognise at once.
// The engine's own parallel loops are held to the calling thread while it
// recognises, so that N threads use N cores rather than each taking all of
// them; the thread's OpenMP settings are as they were afterwards.
#pragma once

#include "lumpda.hpp" // first: it says so when the standard is older than C++20
#include "lumpda_batch.hpp"
#include "lumpda_pdf.hpp" // PixelBox

#if __cplusplus >= 202002L

#include <cstdint>
#include <string>
#include <vector>

namespace lumpda {

struct RecognizedWord {
    std::string text;        // UTF-8, never empty, no spaces
    PixelBox box;            // the word's ink
    float confidence = 0;    // the engine's confidence, 0 to 100
};

struct RecognizedLine {
    PixelBox box;
    std::vector<RecognizedWord> words; // left to right as read
};

struct RecognizedBlock {
    PixelBox box;
    std::vector<RecognizedLine> lines; // top to bottom as read
};

// What a page says: its blocks in reading order (a column of text is read
// whole before the next). A page without text has no blocks.
struct LUMPDAXX_API RecognizedPage {
    int32_t width = 0;  // of the page read, in pixels
    int32_t length = 0;
    Resolution resolution = Divisor(4);
    std::vector<RecognizedBlock> blocks;

    // Every word in reading order.
    std::vector<RecognizedWord> Words() const;
    // The words as plain text: words of a line joined by one space, one line
    // a row of text, a blank line between blocks; "" for a page without text.
    std::string Text() const;
};

struct RecognitionOptions {
    // The engine's languages by the names of their data ("eng", "deu",
    // "frk"), several joined by "+" ("deu+eng", the first the main one).
    std::string languages = "eng";
};

// Reads the text of a bitmap of the given resolution. Throws Error:
// ERR_INVALID_PARAMETER for languages that are no list of names;
// ERR_NOT_SUPPORTED when a language's data is not installed, naming the
// Debian package that holds it (tesseract-ocr-deu); ERR_NO_MEMORY when the
// engine cannot start.
LUMPDAXX_API RecognizedPage Recognize(const Bitmap& bitmap, Resolution resolution,
                                      const RecognitionOptions& options = {});
// The same for a page, decoded first (throws as DecodePage too); a damaged
// page is read as far as it decodes.
LUMPDAXX_API RecognizedPage Recognize(const Page& page, const RecognitionOptions& options = {});
LUMPDAXX_API RecognizedPage Recognize(Document& document, const RecognitionOptions& options = {});

// The text of pages for the conversions' text targets (Target::Text, Hocr,
// Words; ConversionOptions::pageText), each page read in these languages:
//   lumpda::ConversionOptions convert;
//   convert.pageText = lumpda::RecognitionText({"deu+eng"});
//   lumpda::Convert(job, convert);
// Also the words of each page for a PDF's text layer (Target::Pdf, and
// PdfExportOptions::pageWords through its `pageWords`).
LUMPDAXX_API PageTextOutputs RecognitionText(const RecognitionOptions& options = {});

} // namespace lumpda

#endif // C++20
