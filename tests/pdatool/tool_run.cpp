#include "tool_run.h"

#include <sstream>

#include "bilevel_tiff.h"
#include "temp_dir.h"

RunResult Pdatool(const std::vector<std::string>& args) { return RunProgram(LUM_BIN_DIR "/pdatool", args); }

RunResult Tiffcp(std::vector<std::string> args, const std::string& from, const std::string& to)
{
    args.push_back(from);
    args.push_back(to);
    return RunProgram("tiffcp", args);
}

std::string TagsOf(const std::string& path)
{
    RunResult r = RunProgram("tiffinfo", {path});
    std::string kept;
    std::istringstream lines(r.out);
    for (std::string line; std::getline(lines, line);)
        if (line.find("TIFF Directory at offset") == std::string::npos && line.rfind("===", 0) != 0)
            kept += line + "\n";
    return kept;
}
