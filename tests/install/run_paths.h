// Where programs and shared libraries let the loader look for the libraries
// they need: the entries of their run paths (DT_RUNPATH, DT_RPATH).
#pragma once

#include <string>

// Checks every ELF program and shared library under tree, at any depth: each
// entry of its run path must name one folder whatever the current folder is,
// an absolute path or one from the object's own folder ($ORIGIN). An empty or
// relative entry is searched from the current folder, where anyone may have
// put a library. The tree must hold pdatool and the driver, so that the check
// cannot pass on a tree without them.
void ExpectOnlyAnchoredSearchEntries(const std::string& tree);
