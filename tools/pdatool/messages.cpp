/*
 * Every message about a file ends in the Problem that takes two strings, which makes both
 * printable and adds the prefix and the line feed; the other overloads only choose the file and
 * the wording.
 */
#include "messages.h"

#include "advice.h"
#include "display_name.h"

namespace {

const char* const kProgram = "pdatool: ";

} // namespace

std::string Message(const std::string& text) { return kProgram + PrintableText(text) + "\n"; }

std::string Problem(const std::string& file, const std::string& what)
{
    return kProgram + DisplayName(file) + ": " + PrintableText(what) + "\n";
}

std::string Warning(const std::string& file, const std::string& what) { return Problem(file, "warning: " + what); }

std::string Problem(const std::string& file, const lumpda::Error& failure)
{
    // The document named by the error wins over the caller's file, which stands in when the error
    // names none.
    return Problem(failure.document().empty() ? file : failure.document(), failure.description());
}

std::string Problem(const lumpda::ConversionNote& failure) { return Problem(failure.file, AdvisedText(failure)); }

std::string Warning(const lumpda::ConversionNote& warning) { return Warning(warning.file, AdvisedText(warning)); }
