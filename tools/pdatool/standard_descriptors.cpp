#include "standard_descriptors.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>

#include "output_file.h"
#include "standard_input.h"

namespace {

bool IsOpen(int fd) { return fcntl(fd, F_GETFD) != -1; }

// Descriptor `fd` open on /dev/null: open gives the lowest free number,
// which is `fd` while the ones below it are open.
bool HoldOnNull(int fd)
{
    const int held = open("/dev/null", O_RDWR | O_NOCTTY);
    if (held == fd) return true;
    if (held >= 0) close(held);
    return false;
}

// What of the command goes to standard output, or "" for nothing.
std::string StandardOutputUse(const Options& o)
{
    if (o.output == kStandardOutputName) return "-o -";
    if (o.report == kStandardOutputName) return "--report -";
    if (o.command == "info" || (o.command == "check" && (o.json || !o.quiet))) return o.command + "'s results";
    return "";
}

} // namespace

bool HoldStandardDescriptors(StandardDescriptors& found)
{
    bool held = true;
    for (int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        if (IsOpen(fd)) continue;
        if (fd == STDIN_FILENO) found.inputClosed = true;
        if (fd == STDOUT_FILENO) found.outputClosed = true;
        held = HoldOnNull(fd) && held;
    }
    return held;
}

std::string ClosedDescriptorProblem(const Options& options, const StandardDescriptors& found)
{
    const bool readsInput = std::find(options.inputs.begin(), options.inputs.end(), kStandardInputName) !=
                            options.inputs.end();
    if (found.inputClosed && readsInput) return "standard input (-) is closed: there is nothing to read";
    const std::string use = StandardOutputUse(options);
    if (found.outputClosed && !use.empty()) return "standard output is closed, and " + use + " would go there";
    return "";
}
