// pdatool and libtiff's tools as the tests run them.
#pragma once

#include <string>
#include <vector>

#include "program_run.h"

// pdatool of this build.
RunResult Pdatool(const std::vector<std::string>& args);
// pdatool of this build on a pseudo-terminal, as at an interactive shell: all
// it wrote to the terminal (standard output and error together), in order.
RunResult PdatoolOnTerminal(const std::vector<std::string>& args);

// tiffcp's arguments, then the source and the result.
RunResult Tiffcp(std::vector<std::string> args, const std::string& from, const std::string& to);
// tiffinfo's description of a file without the lines that name offsets.
std::string TagsOf(const std::string& path);

