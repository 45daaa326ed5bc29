// pdatool's command line: a command, its files and its options.
#pragma once

#include <string>
#include <vector>

struct Options {
    std::string command;
    std::vector<std::string> inputs;
    std::string output;    // -o: the output file (for one input, or all of to-tiff's and to-pdf's)
    std::string outputDir; // -O: where outputs go, the input folders' trees mirrored under it
    std::string pageName;  // --page-name: from-tiff's name for page N, with %d (or %03d ...) for N
    std::string pages;     // --pages: the pages to take, "1-3,5,8-"
    std::string report;    // --report: a JSON file with the counts and every failure
    std::string textFormat; // --format: ocr's output, "text", "hocr" or "json" ("" for by the output's extension)
    std::string languages = "eng"; // --lang, --ocr=: the languages read, "deu+eng"
    std::string text;      // --text: the words files serve searches, as ocr -r -O DIR --format json wrote them
    double scale = 1.0;   // --scale: render's scale factor
    int jobs = 1;         // -j: files worked on at once
    int port = 8000;      // --port: serve's port, 0 for any free one
    std::string bind = "127.0.0.1"; // --bind: the address serve listens on
    int timeout = 5;      // --timeout: seconds after which serve drops a stalled client
    int cacheMiB = 256;   // --cache-size: MiB of images and pages serve keeps in memory
    bool force = false;   // --force: replace existing outputs
    bool json = false;    // --json: info for scripts
    bool verify = false;  // --verify: decode each page as it goes in; a damaged one fails its output
    bool lossy = false;   // --lossy: store the nearest value the format holds, and warn
    bool recursive = false; // -r: inputs may be folders, each folder's tree converted
    bool quiet = false;   // -q: check reports problems and the summary only
    bool refresh = false; // --refresh: ask the server again for each URL's cached copy
    bool ocr = false;     // --ocr: to-pdf lays the recognised words over each page
    bool help = false;
    bool version = false;
};

// True for a run over a batch: folders (-r) or an output folder (-O). Such a
// run skips outputs that exist and ends with a summary line.
bool IsBatch(const Options& options);

// Fills the options; "" or what is wrong with the command line.
std::string ParseCommandLine(int argc, char** argv, Options& options);

// The text of --help.
std::string UsageText();
