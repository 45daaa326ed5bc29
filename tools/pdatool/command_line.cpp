// The command line through getopt_long: options anywhere among the files,
// short ones together (-rf) with their values attached or apart (-j8, -j 8),
// long ones with "=VALUE" or apart, and "--" ending the options.
#include "command_line.h"

#include <getopt.h>

#include <algorithm>
#include <string>
#include <vector>

#include "display_name.h"
#include "document_names.h"
#include "option_table.h"
#include "standard_input.h"

namespace {

// getopt_long's code for a word that is not an option (its optstring starts with '-').
constexpr int kNotAnOption = 1;
// The code of an option without a short name: past every character.
constexpr int kFirstLongCode = 256;

int CodeOf(const OptionRow& row, size_t index)
{
    return row.shortName ? row.shortName : kFirstLongCode + static_cast<int>(index);
}

const OptionRow* RowOfCode(int code)
{
    const auto rows = OptionRows();
    for (size_t i = 0; i < rows.size(); ++i)
        if (CodeOf(rows[i], i) == code) return &rows[i];
    return nullptr;
}

// What getopt_long reads: the long options, and the short ones as
// "-:o:O:rqj:hfV": every word in order (words that are not options come as
// kNotAnOption, whatever POSIXLY_CORRECT says), and ':' for a missing value.
struct GetoptTables {
    std::vector<option> longOptions;
    std::string shortOptions = "-:";

    GetoptTables()
    {
        const auto rows = OptionRows();
        for (size_t i = 0; i < rows.size(); ++i) {
            const OptionRow& row = rows[i];
            const int argument = !row.valueName ? no_argument : row.valueOptional ? optional_argument : required_argument;
            longOptions.push_back({row.longName, argument, nullptr, CodeOf(row, i)});
            if (row.shortName) shortOptions += std::string(1, row.shortName) + (row.valueName ? ":" : "");
        }
        longOptions.push_back({nullptr, 0, nullptr, 0});
    }
};

// The long names that start with the word typed ("--out": output, output-dir).
std::vector<std::string> LongNamesStartingWith(const std::string& typed)
{
    std::vector<std::string> names;
    for (const OptionRow& row : OptionRows())
        if (std::string(row.longName).rfind(typed, 0) == 0) names.push_back(std::string("--") + row.longName);
    return names;
}

// What is wrong with the word getopt_long refused: `typed` is the word as
// given, `code` the option's code where getopt_long knew the option.
std::string Refusal(const std::string& typed, int code, bool missingValue)
{
    const OptionRow* row = RowOfCode(code);
    const bool longForm = typed.rfind("--", 0) == 0;
    if (row && missingValue)
        return (longForm ? std::string("--") + row->longName : std::string("-") + row->shortName) + " needs a value";
    if (row && longForm) return std::string("--") + row->longName + " takes no value";
    if (code != 0) return "unknown option -" + std::string(1, static_cast<char>(code));
    const std::string name = typed.substr(0, typed.find('='));
    const std::vector<std::string> candidates = LongNamesStartingWith(name.substr(2));
    if (candidates.size() < 2) return "unknown option " + name;
    std::string list;
    for (const std::string& candidate : candidates) list += (list.empty() ? "" : ", ") + candidate;
    return "option " + name + " is ambiguous (" + list + ")";
}

void AddWord(Options& o, const char* word)
{
    if (o.command.empty()) o.command = word;
    else o.inputs.push_back(word);
}

std::string CheckCommand(const Options& o, const std::vector<const OptionRow*>& given)
{
    const CommandRow* row = FindCommand(o.command);
    if (!row) return o.command.empty() ? "no command given" : "unknown command '" + o.command + "'";
    for (const OptionRow* option : given)
        if (!(option->commands & row->bit)) return std::string("--") + option->longName + " does not go with " + o.command;
    if (o.inputs.empty()) return o.command + " needs at least one file";
    if (o.command == "serve" && o.inputs.size() != 1) return "serve shows one archive folder";
    if (o.command == "serve" && !NamesLocalFile(o.inputs[0]))
        return "serve shows a local folder (a path or a file:// name), not '" + DisplayName(o.inputs[0]) + "'";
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
    static const GetoptTables tables;
    std::vector<const OptionRow*> given;
    optind = 0; // from the start, even when called again
    opterr = 0;
    for (;;) {
        const int code = getopt_long(argc, argv, tables.shortOptions.c_str(), tables.longOptions.data(), nullptr);
        if (code == -1) break;
        if (code == kNotAnOption) {
            AddWord(o, optarg);
            continue;
        }
        if (code == '?' || code == ':') return Refusal(argv[optind - 1], optopt, code == ':');
        const OptionRow* row = RowOfCode(code);
        if (std::string problem = row->store(o, optarg ? optarg : ""); !problem.empty()) return problem;
        if (row->commands != 0) given.push_back(row);
    }
    for (int i = optind; i < argc; ++i) AddWord(o, argv[i]); // after "--"
    if (o.help || o.version) return "";
    return CheckCommand(o, given);
}
