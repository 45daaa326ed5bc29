// The text of --help, made from the rows of the commands and options: each
// command with the options that only it takes, then the options that more
// commands take, by the commands that take them.
#include <string>

#include "command_line.h"
#include "option_table.h"

namespace {

constexpr size_t kHelpColumn = 31; // where the words of each entry start

// The entry's name, then its help from the help column, each line of the
// help under the one before.
std::string Entry(std::string name, const char* help)
{
    name += name.size() + 1 < kHelpColumn ? std::string(kHelpColumn - name.size(), ' ') : "\n" + std::string(kHelpColumn, ' ');
    for (const char* c = help; *c; ++c) {
        name += *c;
        if (*c == '\n') name += std::string(kHelpColumn, ' ');
    }
    return name + "\n";
}

// "  -o, --output FILE", "      --json": long names line up whether or not a short one comes first.
std::string OptionEntry(const OptionRow& row, const char* indent)
{
    std::string name = indent;
    name += row.shortName ? std::string("-") + row.shortName + ", " : "    ";
    name += std::string("--") + row.longName;
    if (row.valueName) name += row.valueOptional ? std::string("[=") + row.valueName + "]" : std::string(" ") + row.valueName;
    return Entry(name, row.help);
}

bool OnlyOne(CommandSet commands) { return commands != 0 && (commands & (commands - 1)) == 0; }

std::string Commands()
{
    std::string text = "Commands:\n";
    for (const CommandRow& command : CommandRows()) {
        text += Entry("  " + std::string(command.synopsis), command.help);
        for (const OptionRow& option : OptionRows())
            if (option.commands == command.bit) text += OptionEntry(option, "    ");
    }
    return text;
}

// "info and check", "to-tiff, to-pdf and from-tiff".
std::string NamesOf(CommandSet commands)
{
    std::string names;
    CommandSet left = commands;
    for (const CommandRow& command : CommandRows()) {
        if (!(left & command.bit)) continue;
        left &= ~command.bit;
        names += names.empty() ? "" : left ? ", " : " and ";
        names += command.name;
    }
    return names;
}

// The options more commands take, under a heading that names them; the
// table keeps the options of the same commands together.
std::string SharedOptions()
{
    std::string text;
    CommandSet section = ~CommandSet{0};
    for (const OptionRow& option : OptionRows()) {
        if (OnlyOne(option.commands)) continue;
        const CommandSet commands = option.commands == 0 ? EveryCommand() : option.commands;
        if (commands != section) {
            section = commands;
            text += commands == EveryCommand() ? "\nOptions:\n" : "\nOptions of " + NamesOf(commands) + ":\n";
        }
        text += OptionEntry(option, "  ");
    }
    return text;
}

} // namespace

std::string UsageText()
{
    return "Usage: pdatool COMMAND [OPTIONS] FILE...\n"
           "Reads and writes single-page bilevel PDA files through the PDA driver.\n"
           "\n" +
           Commands() + SharedOptions() +
           "\n"
           "Short options go together (-rf) and take their values attached or apart (-j8, -j 8);\n"
           "-- ends the options, so that a file may start with -.\n"
           "PDA inputs may be local paths, file://, mem:// or URLs, as the driver takes them;\n"
           "TIFF inputs and outputs are local paths or file:// names. - reads standard input\n"
           "(once) and -o - writes standard output; a FIFO or a device is written in place.\n"
           "Exit status: 0 when every file succeeded, 1 when any failed, 2 on bad usage,\n"
           "128 + the signal when SIGINT, SIGTERM or SIGHUP stopped it (nothing is left half-written).\n";
}
