// pdatool ocr: the pages' recognised text, planned and run as the other
// conversions are, in the format --format names or the output's extension
// tells (.hocr, .json), plain text otherwise; and to-pdf --ocr, the PDF with
// each page's words laid over it.
#include <cstdio>

#include "commands.h"
#include "lumpda_status.h"
#include "messages.h"
#include "recognition_part.h"

namespace {

constexpr int kExitUsage = 2;

bool EndsWith(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

lumpda::Target TargetOf(const Options& options)
{
    if (options.command == "to-pdf") return lumpda::Target::Pdf;
    if (options.textFormat == "hocr" || (options.textFormat.empty() && EndsWith(options.output, ".hocr")))
        return lumpda::Target::Hocr;
    if (options.textFormat == "json" || (options.textFormat.empty() && EndsWith(options.output, ".json")))
        return lumpda::Target::Words;
    return lumpda::Target::Text;
}

// The option that named the languages, as the user typed it.
std::string LanguageOption(const Options& options) { return options.command == "to-pdf" ? "--ocr" : "--lang"; }

} // namespace

int RunRecognition(const Options& options)
{
    std::string missing;
    const std::optional<RecognitionCalls> recognition = LoadRecognition(options.languages, missing);
    if (!recognition) {
        std::fputs(Message(missing).c_str(), stderr);
        return 1;
    }
    try {
        // The languages are loaded once before any page is read: one not
        // installed fails the run, not each output.
        recognition->loadLanguages();
    } catch (const lumpda::Error& failure) {
        if (failure.status() != ERR_INVALID_PARAMETER) {
            std::fputs(Message(LanguageOption(options) + " " + options.languages + ": " + failure.description()).c_str(),
                       stderr);
            return 1;
        }
        std::fputs((Message(LanguageOption(options) + ": " + failure.description()) + "Try 'pdatool --help'.\n").c_str(),
                   stderr);
        return kExitUsage;
    }
    return RunConversion(options, TargetOf(options), RecognitionTextOf(*recognition));
}
