// Runs programs as a person would at a shell, with their output and exit
// status kept for the test, and the small file chores around that.
#pragma once

#include <string>
#include <vector>

struct RunResult {
    int exitStatus = -1; // 128 + signal when it was killed, -1 when it did not start
    std::string out;
    std::string err;
};

// Runs the program (found on PATH unless the name has a slash) with the
// arguments, no shell in between, standard input empty, standard output and
// standard error captured apart, in this process's environment with the
// NAME=value entries of extraEnvironment set over it.
RunResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                     const std::vector<std::string>& extraEnvironment = {});

// The pieces of starting a program, for tests that start one their own way.
// This process's environment with the NAME=value entries of extra set over it.
std::vector<std::string> MergedEnvironment(const std::vector<std::string>& extra);
// The texts' pointers, ended by a null one, as execve takes them.
std::vector<char*> Pointers(std::vector<std::string>& texts);
// Reads both pipes until the program closes them (reading them together keeps
// a program that fills one pipe from blocking while we wait on the other);
// the descriptors stay open for the caller to close.
void DrainPipes(int outFd, int errFd, RunResult& result);

std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& bytes);
bool FileExists(const std::string& path);
// Names in a folder, without . and ..
std::vector<std::string> FolderEntries(const std::string& folder);
