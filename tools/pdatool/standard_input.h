// Standard input and output as pdatool's "-": the library reads and writes
// them as descriptors, and pdatool gives the name its meaning. A pipe cannot
// seek, and a PDF reads each of its pages twice, so the bytes of standard
// input are gathered in memory once, the first time they are asked for.
#pragma once

#include <string>
#include <vector>

#include "lumpda_batch.hpp"

constexpr const char* kStandardInputName = "-";
constexpr const char* kStandardOutputName = "-";

inline bool NamesStandardInput(const std::string& name) { return name == kStandardInputName; }

// A descriptor of the bytes of standard input, read to its end, shared by
// the whole process and at offset 0 (the library reads it positionally);
// -1 with the system's reason (a text that lasts) when standard input cannot
// be read.
int StandardInputCopy(const char*& problem);

// The document of a name given on the command line: standard input for "-".
lumpda::Document OpenNamedDocument(const std::string& name);

// Lets the conversions read "-" as standard input (gathered now, when an
// input is "-") and write it to standard output. Throws lumpda::Error when
// standard input cannot be read.
void StandInForDash(const std::vector<std::string>& inputs, lumpda::ConversionOptions& options);
