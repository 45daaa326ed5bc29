// Names of outputs made after their inputs.
#pragma once

#include <string>

// "scan.tif" with ".pda" gives "scan.pda"; a name without extension gains one.
std::string ReplaceExtension(const std::string& path, const std::string& extension);
// The output made after an input: "scan.pda" or "file://scan.pda" gives
// "scan.png" beside it; a URL or mem:// name gives its last element in the
// current folder.
std::string OutputNameFor(const std::string& input, const std::string& extension);
// "out.pda" gives "out-%d.pda": the name of page N of a multi-page input.
std::string PagePatternFor(const std::string& path);
// The pattern with its one %d replaced by the number.
std::string NameOfPage(const std::string& pattern, int page);
