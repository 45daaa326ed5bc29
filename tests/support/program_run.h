// Runs programs as a person would at a shell, with their output and exit
// status kept for the test, and the small file chores around that.
#pragma once

#include <string>
#include <vector>

struct RunResult {
    int exitStatus = -1;
    std::string out;
    std::string err;
};

// Runs the program (found on PATH unless the name has a slash) with the
// arguments, no shell in between, standard input empty, output captured.
RunResult RunProgram(const std::string& program, const std::vector<std::string>& args);

std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& bytes);
bool FileExists(const std::string& path);
// Names in a folder, without . and ..
std::vector<std::string> FolderEntries(const std::string& folder);
