// The standard descriptors as pdatool found them. A program started with one
// of them closed hands that number to the next file it opens, and what it
// means for standard output goes into that file instead: an output in
// memory copied onto itself, without end, until memory runs out.
#pragma once

#include <string>

#include "command_line.h"

struct StandardDescriptors {
    bool inputClosed = false;
    bool outputClosed = false;
};

// Opens /dev/null on each of descriptors 0, 1 and 2 that is closed, so that
// no file pdatool opens takes its number, and says which of 0 and 1 were
// closed. False when /dev/null cannot be opened for one.
bool HoldStandardDescriptors(StandardDescriptors& found);

// "" or why the command cannot run as asked: it would read standard input,
// or write its results to standard output, and that descriptor was closed.
std::string ClosedDescriptorProblem(const Options& options, const StandardDescriptors& found);
