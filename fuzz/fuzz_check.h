// What a fuzz check returns: empty when the input was handled soundly,
// otherwise a description of what went wrong. The fuzzers abort on a
// finding; the regression tests report it.
#pragma once

#include <string>

using Finding = std::string;

// A finding made of a description and the status that came with it.
Finding StatusFinding(const char* what, int status);

// For the fuzzers: prints a finding and aborts, so that the fuzzer keeps the
// input that made it; does nothing for an empty one.
void AbortOnFinding(const Finding& finding);
