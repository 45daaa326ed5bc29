// Document names as messages show them: a URL's password never reaches a
// message, a report or a terminal, and no byte of a name can act on the
// terminal. The functions are public (lumpda.hpp); the library's own files
// and pdatool use them by their short names.
#pragma once

#include "lumpda.hpp"

using lumpda::DisplayName;
using lumpda::PrintableText;
