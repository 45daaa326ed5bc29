// The recognised text of a document's pages in the three formats of the text
// targets, a page at a time: the pieces of the file in the order they go.
#pragma once

#include <memory>
#include <string>

#include "lumpda_recognition.hpp"

class TextFormat {
public:
    virtual ~TextFormat() = default;
    virtual std::string Head(const std::string& title) = 0;
    // Page `number` (from 1), read from `source`.
    virtual std::string Page(const lumpda::RecognizedPage& page, int number, const std::string& source) = 0;
    virtual std::string Tail() = 0;
};

// Plain text: the pages' Text() apart by a form feed.
std::unique_ptr<TextFormat> PlainTextFormat();
// hOCR: XHTML with a div of class ocr_page for each page, ocr_carea blocks,
// ocr_line lines and ocrx_word words, each with its bbox (and x_wconf).
std::unique_ptr<TextFormat> HocrFormat();
// JSON: {"title", "pages": [{"source", "width", "length", "dpi", "blocks":
// [{"box", "lines": [{"box", "words": [{"text", "box", "confidence"}]}]}]}]},
// each box [left, top, right, bottom] in pixels.
std::unique_ptr<TextFormat> WordsJsonFormat();
