// Running hosts of the driver in fresh processes against chosen builds of the
// tag library, and what they print.
#pragma once

#include <string>
#include <vector>

#include "program_run.h"

// The folder of the tag library build with the given variant name.
std::string VariantDir(const std::string& name);

// Runs the listing host with the given actions, its tag library taken from libraryDir.
RunResult RunFormatHost(const std::string& libraryDir, std::vector<std::string> actions);

// Splits off the first line of a host's output, which names the tag library it loaded.
std::string LoadedLibrary(std::string& out);

// The warning block on standard error for the PDA driver and a loaded-version phrase.
std::string Warning(const std::string& phrase);

// The host's line for a format count: 3 entries of 1 format, or none.
inline constexpr char kCountAccepted[] = "formats: 3 entries, 1 descriptors\n";
inline constexpr char kCountRefused[] = "formats: 0 entries, 0 descriptors\n";
