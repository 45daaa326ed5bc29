#include "command_line.h"

#include <algorithm>
#include <charconv>
#include <cstring>

#include "display_name.h"
#include "document_names.h"
#include "lumpda_batch.hpp"
#include "output_names.h"
#include "standard_input.h"

namespace {

constexpr int kMaxJobs = 256;
constexpr double kMinScale = 1.0 / 64;
constexpr double kMaxScale = 16;

// The options each command takes.
struct CommandRow {
    const char* name;
    const char* options; // space-separated long names
    bool gathers;        // -o names one output for every input
};

constexpr CommandRow kCommands[] = {
    {"info", "json jobs recursive", false},
    {"check", "json quiet jobs recursive", false},
    {"to-tiff", "output output-dir recursive force jobs pages report", true},
    {"to-pdf", "output output-dir recursive force jobs pages report", true},
    {"from-tiff", "output output-dir recursive force lossy page-name pages jobs report", false},
    {"render", "output output-dir recursive force scale jobs report", false},
};

const CommandRow* FindCommand(const std::string& name)
{
    for (const CommandRow& row : kCommands)
        if (name == row.name) return &row;
    return nullptr;
}

bool Takes(const CommandRow& row, const std::string& option)
{
    std::string list = std::string(" ") + row.options + " ";
    return list.find(" " + option + " ") != std::string::npos;
}

bool ParseInt(const std::string& text, int& value)
{
    const char* end = text.data() + text.size();
    auto [stop, error] = std::from_chars(text.data(), end, value);
    return error == std::errc() && stop == end;
}

bool ParseScale(const std::string& text, double& value)
{
    const char* end = text.data() + text.size();
    auto [stop, error] = std::from_chars(text.data(), end, value);
    return error == std::errc() && stop == end && value >= kMinScale && value <= kMaxScale;
}

// The long name of an option as typed: "-o" and "--output" are both "output".
std::string LongName(const std::string& arg)
{
    static const std::pair<const char*, const char*> shortNames[] = {
        {"-o", "output"}, {"-O", "output-dir"}, {"-r", "recursive"}, {"-q", "quiet"}, {"-j", "jobs"},
        {"-h", "help"},   {"-f", "force"},      {"-V", "version"}};
    for (auto [shortName, longName] : shortNames)
        if (arg == shortName) return longName;
    return arg.rfind("--", 0) == 0 ? arg.substr(2) : "";
}

bool TakesValue(const std::string& name)
{
    for (const char* valued : {"output", "output-dir", "jobs", "scale", "page-name", "pages", "report"})
        if (name == valued) return true;
    return false;
}

std::string CheckPages(const std::string& list)
{
    try {
        lumpda::PageSelection::Parse(list);
        return "";
    } catch (const lumpda::Error& failure) {
        return failure.problem() + ": " + failure.reason();
    }
}

std::string Store(Options& o, const std::string& name, const std::string& value)
{
    if (name == "output") o.output = value;
    else if (name == "output-dir") o.outputDir = value;
    else if (name == "report") o.report = value;
    else if (name == "pages") o.pages = value;
    else if (name == "page-name") o.pageName = value;
    else if (name == "jobs" && !(ParseInt(value, o.jobs) && o.jobs >= 1 && o.jobs <= kMaxJobs))
        return "-j takes a number of files from 1 to 256, not '" + value + "'";
    else if (name == "scale" && !ParseScale(value, o.scale))
        return "--scale takes a factor from 1/64 to 16, not '" + value + "'";
    if (name == "pages") return CheckPages(value);
    return name == "page-name" ? PagePatternProblem(value) : "";
}

std::string SetFlag(Options& o, const std::string& name)
{
    if (name == "help") o.help = true;
    else if (name == "version") o.version = true;
    else if (name == "force") o.force = true;
    else if (name == "json") o.json = true;
    else if (name == "lossy") o.lossy = true;
    else if (name == "recursive") o.recursive = true;
    else if (name == "quiet") o.quiet = true;
    else return "unknown option --" + name;
    return "";
}

std::string CheckCommand(const Options& o, const std::vector<std::string>& given)
{
    const CommandRow* row = FindCommand(o.command);
    if (!row) return o.command.empty() ? "no command given" : "unknown command '" + o.command + "'";
    for (const std::string& name : given)
        if (!Takes(*row, name)) return "--" + name + " does not go with " + o.command;
    if (o.inputs.empty()) return o.command + " needs at least one file";
    if (!row->gathers && !o.output.empty() && o.inputs.size() > 1)
        return "-o names the output of one file; with several, each output is named after its input";
    if (!o.output.empty() && !o.outputDir.empty()) return "-o and -O do not go together: -o names one output";
    if (!o.pageName.empty() && (o.inputs.size() > 1 || o.recursive)) return "--page-name goes with one input file";
    const auto standardInputs = std::count(o.inputs.begin(), o.inputs.end(), kStandardInputName);
    if (standardInputs > 1) return "standard input (-) can be read only once";
    if (standardInputs == 1 && o.output.empty() && o.pageName.empty() && (o.command == "from-tiff" || o.command == "render"))
        return o.command + " of standard input (-) needs -o OUTPUT, which may be - for standard output";
    for (const std::string* output : {&o.output, &o.pageName, &o.outputDir, &o.report})
        if (!output->empty() && !NamesLocalFile(*output))
            return "outputs are local files (a path or a file:// name), not '" + DisplayName(*output) + "'";
    return "";
}

} // namespace

bool IsBatch(const Options& options) { return options.recursive || !options.outputDir.empty(); }

std::string ParseCommandLine(int argc, char** argv, Options& o)
{
    std::vector<std::string> given;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (optionsEnded || arg == "-" || arg.empty() || arg[0] != '-') {
            if (o.command.empty()) o.command = arg;
            else o.inputs.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        std::string value;
        bool hasValue = false;
        if (size_t eq = arg.find('='); arg.rfind("--", 0) == 0 && eq != std::string::npos) {
            value = arg.substr(eq + 1);
            arg.resize(eq);
            hasValue = true;
        }
        std::string name = LongName(arg);
        if (name.empty()) return "unknown option " + arg;
        std::string problem;
        if (TakesValue(name)) {
            if (!hasValue && i + 1 >= argc) return arg + " needs a value";
            problem = Store(o, name, hasValue ? value : argv[++i]);
        } else {
            problem = hasValue ? "--" + name + " takes no value" : SetFlag(o, name);
        }
        if (!problem.empty()) return problem;
        if (name != "help" && name != "version") given.push_back(name);
    }
    if (o.help || o.version) return "";
    return CheckCommand(o, given);
}

const char* UsageText()
{
    return "Usage: pdatool COMMAND [OPTIONS] FILE...\n"
           "Reads and writes single-page bilevel PDA files through the PDA driver.\n"
           "\n"
           "Commands:\n"
           "  info FILE...                 compression, size, resolution, position, fill order,\n"
           "                               data bytes and chunks of each page\n"
           "      --json                   the same as a JSON array, for scripts\n"
           "  check FILE...                read every page to its end and decode it; report problems\n"
           "      -q, --quiet              report problems and the summary only\n"
           "      --json                   the results as a JSON array, for scripts\n"
           "  to-tiff IN.pda... [-o OUT.tif]\n"
           "                               the pages, bytes unchanged, as one (multi-page) TIFF\n"
           "  to-pdf IN.pda... [-o OUT.pdf] the pages, bytes unchanged, as one PDF\n"
           "  from-tiff IN.tif... [-o OUT.pda]\n"
           "                               one PDA file per TIFF page (OUT-1.pda, OUT-2.pda, ...)\n"
           "      --page-name PATTERN      name page N by PATTERN, %d (or %03d ...) standing for N\n"
           "      --lossy                  store the nearest value the format holds, and warn\n"
           "  render IN.pda... [-o OUT.png] decode the page and write it as a PNG\n"
           "      --scale FACTOR           scale the picture (1/64 to 16; default 1)\n"
           "\n"
           "Options:\n"
           "  -o, --output FILE            the output, for one input, or of to-tiff and to-pdf for all\n"
           "                               (else each output is named after its input)\n"
           "  -r, --recursive              inputs may be folders: with to-tiff and to-pdf each folder\n"
           "                               of PDA files becomes one document named after it; outputs\n"
           "                               that exist are skipped, so a run again resumes\n"
           "  -O, --output-dir DIR         put the outputs in DIR, the folders' trees mirrored\n"
           "      --pages LIST             take these pages only (1-3,5,8-)\n"
           "      --report FILE.json       write the counts and every failure as JSON\n"
           "  -f, --force                  replace output files that exist (they keep their mode;\n"
           "                               a link stays, the file it names is replaced)\n"
           "  -j, --jobs N                 work on N files or documents at once\n"
           "  -h, --help                   show this help\n"
           "  -V, --version                show the version of pdatool and the driver\n"
           "\n"
           "PDA inputs may be local paths, file://, mem:// or URLs, as the driver takes them;\n"
           "TIFF inputs and outputs are local paths or file:// names. - reads standard input\n"
           "(once) and -o - writes standard output; a FIFO or a device is written in place.\n"
           "Exit status: 0 when every file succeeded, 1 when any failed, 2 on bad usage,\n"
           "128 + the signal when SIGINT, SIGTERM or SIGHUP stopped it (nothing is left half-written).\n";
}
