// The recognition module's entry: the recognition part's text outputs over
// plain pages.
#include "recognition_entry.h"

#include <memory>

#include "lumpda_recognition.hpp"
#include "recognized_text_output.h"

extern "C" __attribute__((visibility("default"))) void PdatoolRecognition(const char* languages,
                                                                          RecognitionCalls& calls)
{
    const lumpda::RecognitionOptions options{languages};
    lumpda::PageTextOutputs outputs = lumpda::RecognitionText(options);
    // Recognising a small bitmap makes the engine load its languages now, so a bad or missing one
    // throws here rather than at the first real page.
    calls.loadLanguages = [options] { lumpda::Recognize(lumpda::Bitmap(64, 64), lumpda::Dpi(300), options); };
    calls.settings = outputs.settings;
    calls.open = [options](lumpda::Target target, int fd, const std::string& title) {
        // Both calls share this writer, so it lives until the last of them is dropped, and finish
        // closes the same text that addPage filled.
        auto output = std::make_shared<lumpda::RecognizedTextOutput>(target, fd, title);
        return RecognizedTextCalls{
            [output, options](const lumpda::Page& page, const std::string& source) {
                output->AddPage(lumpda::Recognize(page, options), source);
            },
            [output] { output->Finish(); }};
    };
    calls.pageWords = outputs.pageWords;
}
