// The PDA documents a reading command (info, check) works on: the names
// given, with -r each folder's PDA files in natural order, its tree walked.
#pragma once

#include <string>
#include <vector>

#include "command_line.h"

// The documents; folders that cannot be read are reported on standard error
// and make `ok` false.
std::vector<std::string> DocumentsToRead(const Options& options, bool& ok);
