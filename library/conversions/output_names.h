// Names of outputs made after their inputs.
#pragma once

#include <cstdint>
#include <string>

// "scan.tif" with ".pda" gives "scan.pda"; a name without extension gains one.
std::string ReplaceExtension(const std::string& path, const std::string& extension);
// The output made after an input: "scan.pda" or "file://scan.pda" gives
// "scan.png" beside it; a URL or mem:// name gives its last element in the
// current folder.
std::string OutputNameFor(const std::string& input, const std::string& extension);
// "out.pda" gives "out-%d.pda": the name of page N of a multi-page input.
std::string PagePatternFor(const std::string& path);
// A page name pattern holds exactly one conversion for the page number, %d
// with an optional width (%3d pads with spaces, %03d with zeros), and may
// hold %% for a percent sign. "" when the pattern is one, else what it
// takes or needs ("needs exactly one %d, for the page number").
std::string PagePatternProblem(const std::string& pattern);
// The pattern with the page number in place of its conversion, %% as %.
std::string NameOfPage(const std::string& pattern, int64_t page);
// The output of page N of a TIFF of `pages` converted to `output`: by the
// pattern where there is one, else "out-N.pda" for a TIFF of several pages
// and the output itself for one.
std::string NameOfTiffPage(const std::string& output, const std::string& pattern, int64_t page, int64_t pages);
