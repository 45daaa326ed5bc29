// Standard input as a document: "-" names it wherever a command reads one.
// A pipe cannot seek, and readers of PDA and TIFF files must, so its bytes
// are gathered in memory once, the first time they are asked for.
#pragma once

#include <string>

constexpr const char* kStandardInputName = "-";

inline bool NamesStandardInput(const std::string& name) { return name == kStandardInputName; }

// A descriptor of the bytes of standard input, read to its end, shared by
// the whole process and positioned at 0 for each caller; -1 with the
// system's reason (a text that lasts) when standard input cannot be read.
// One reader at a time.
int StandardInputCopy(const char*& problem);
