/*
 * Runs the listing host against a chosen tag library folder and builds or splits the texts that
 * tests compare with its output.
 */
#include "host_runs.h"

std::string VariantDir(const std::string& name) { return std::string(LUM_RUREDORI_VARIANTS_DIR) + "/" + name; }

RunResult RunFormatHost(const std::string& libraryDir, std::vector<std::string> actions)
{
    // The loader searches LD_LIBRARY_PATH before its default folders, so the host picks up the
    // build in libraryDir.
    return RunProgram(std::string(LUM_BIN_DIR) + "/lum_format_host", actions, {"LD_LIBRARY_PATH=" + libraryDir});
}

std::string LoadedLibrary(std::string& out)
{
    const size_t end = out.find('\n');
    std::string line = out.substr(0, end);
    out.erase(0, end + 1);
    return line;
}

std::string Warning(const std::string& phrase)
{
    return "Can't load file driver\n"
           "Couldn't load file driver for Calera (*.PDA) files.\n"
           "It requires a RIZIZUR library of version 51.180 or newer.\n"
           "The loaded version of RIZIZUR " + phrase + ".\n"
           "You may receive this warning for other file drivers also.\n";
}
