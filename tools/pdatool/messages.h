// pdatool's messages on standard error: each names the program and the
// file, then says what is wrong, with the driver's status name where the
// driver said it. Names and texts are shown by PrintableText's rule, so that
// nothing in them can act on the terminal.
#pragma once

#include <string>

#include "lumpda.hpp"
#include "lumpda_batch.hpp"

// "pdatool: TEXT\n"
std::string Message(const std::string& text);
// "pdatool: FILE: WHAT\n", FILE as DisplayName shows it
std::string Problem(const std::string& file, const std::string& what);
// "pdatool: FILE: warning: WHAT\n"
std::string Warning(const std::string& file, const std::string& what);
// The failure as a message, naming its document, else `file`.
std::string Problem(const std::string& file, const lumpda::Error& failure);
// A conversion's failure or warning as a message, with pdatool's advice.
std::string Problem(const lumpda::ConversionNote& failure);
std::string Warning(const lumpda::ConversionNote& warning);
