/*
 * Builds newline-ended messages, all of them through the first Problem.
 */
#include "messages.h"

#include "display_name.h"

std::string Problem(const std::string& file, const std::string& what)
{
    return "pdatool: " + DisplayName(file) + ": " + what + "\n";
}

std::string Warning(const std::string& file, const std::string& what) { return Problem(file, "warning: " + what); }

std::string Problem(const std::string& file, const lumpda::Error& failure)
{
    // description() leaves the document out, since the prefix already names it.
    return Problem(failure.document().empty() ? file : failure.document(), failure.description());
}
