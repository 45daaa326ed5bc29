/*
 * Turns a status into finding text, using its number when it has no name, and stops the process on
 * a finding.
 */
#include "fuzz_check.h"

#include <cstdio>
#include <cstdlib>

#include "lumpda_status.h"

Finding StatusFinding(const char* what, int status)
{
    const char* name = LumStatusName(status);
    return std::string(what) + ": " + (name ? name : std::to_string(status));
}

void AbortOnFinding(const Finding& finding)
{
    if (finding.empty()) return;
    std::fprintf(stderr, "finding: %s\n", finding.c_str());
    std::abort();
}
