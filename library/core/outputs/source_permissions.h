// Outputs are never more readable than what they are made from: a group, or
// the others, who may not read every source may not read the output either,
// so that a link in an input tree to a private file gives a private output.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

// The permission bits an output of the sources may have at most. Sources
// that are not local files (URLs, mem:// names) do not narrow them.
mode_t MostPermissionBitsFor(const std::vector<std::string>& sources);
