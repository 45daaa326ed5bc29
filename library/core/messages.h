// pdatool's messages: each names the program and the file, then says what
// is wrong, with the driver's status name where the driver said it.
#pragma once

#include <string>

#include "lumpda.hpp"

// "pdatool: FILE: WHAT\n", FILE as DisplayName shows it
std::string Problem(const std::string& file, const std::string& what);
// "pdatool: FILE: warning: WHAT\n"
std::string Warning(const std::string& file, const std::string& what);
// The failure as a message, naming its document, else `file`.
std::string Problem(const std::string& file, const lumpda::Error& failure);
// "the image data is damaged (Fax4Decode: Premature EOF at line 16 ...)"
using lumpda::DescribeDamage;
