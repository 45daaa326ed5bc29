// Running a program of the build as a child process, with its standard output
// and standard error captured apart.
#pragma once

#include <string>
#include <vector>

struct ChildResult {
    int exitCode = -1; // -1 when it did not exit normally
    std::string out;
    std::string err;
};

// Runs argv[0] with the arguments after it, in this process's environment with
// the NAME=value entries of extraEnvironment set over it, and waits for it.
ChildResult RunChild(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnvironment = {});
