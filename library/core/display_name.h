// Document names as messages show them: a URL's password never reaches a
// message, a report or a terminal. The function is public (lumpda.hpp); the
// library's own files and pdatool use it by its short name.
#pragma once

#include "lumpda.hpp"

using lumpda::DisplayName;
