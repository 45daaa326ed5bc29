// pdatool's command line: a command, its files and its options.
#pragma once

#include <string>
#include <vector>

struct Options {
    std::string command;
    std::vector<std::string> inputs;
    std::string output;   // -o: the output file, for one input
    std::string pageName; // --page-name: from-tiff's name for page N, with %d for N
    double scale = 1.0;   // --scale: render's scale factor
    int jobs = 1;         // -j: files worked on at once
    bool force = false;   // --force: replace existing outputs
    bool json = false;    // --json: info for scripts
    bool lossy = false;   // --lossy: store the nearest value the format holds, and warn
    bool help = false;
    bool version = false;
};

// Fills the options; "" or what is wrong with the command line.
std::string ParseCommandLine(int argc, char** argv, Options& options);

// The text of --help.
const char* UsageText();
