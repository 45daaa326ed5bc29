// Runs programs as a person would at a shell: pdatool and libtiff's tools,
// with their output and exit status kept for the test.
#pragma once

#include <string>
#include <vector>

struct RunResult {
    int exitStatus = -1;
    std::string out;
    std::string err;
};

// Runs the program with the arguments (no shell quoting needed), standard
// input empty, standard output and error captured.
RunResult RunProgram(const std::string& program, const std::vector<std::string>& args);

// pdatool of this build.
RunResult Pdatool(const std::vector<std::string>& args);

// tiffcp's arguments, then the source and the result.
RunResult Tiffcp(std::vector<std::string> args, const std::string& from, const std::string& to);
// tiffinfo's description of a file without the lines that name offsets.
std::string TagsOf(const std::string& path);

// True until the driver's format engine opens documents (it arrives in steps).
bool EngineMissing();
#define SKIP_WITHOUT_ENGINE() \
    if (EngineMissing()) GTEST_SKIP() << "the driver's format engine is not in place yet"

std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& bytes);
bool FileExists(const std::string& path);
// Names in a folder, without . and ..
std::vector<std::string> FolderEntries(const std::string& folder);
