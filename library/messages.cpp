/*
 * Forms the tool's message texts; Warning goes through Problem, so both share the prefix and the
 * closing newline.
 */
#include "messages.h"

#include "display_name.h"
#include "driver_table.h"

std::string Problem(const std::string& file, const std::string& what) { return "pdatool: " + DisplayName(file) + ": " + what + "\n"; }

std::string Warning(const std::string& file, const std::string& what) { return Problem(file, "warning: " + what); }

std::string Describe(const PdaFailure& failure)
{
    std::string text = std::string("cannot ") + failure.step + ": " + StatusText(failure.status);
    // A null detail leaves out the brackets; the step has to read on from "cannot".
    return failure.detail ? text + " (" + failure.detail + ")" : text;
}

std::string DescribeDamage(const std::string& decoderWarning)
{
    return "the image data is damaged (" + decoderWarning + ")";
}
