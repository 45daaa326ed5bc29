// pdatool's commands and options, each spelled once: the parser, the checks
// of which command takes what, and the help text are all made from these rows.
#pragma once

#include <span>
#include <string>

#include "command_line.h"

// A set of commands, one bit each.
using CommandSet = unsigned;

struct CommandRow {
    const char* name;
    CommandSet bit;
    bool gathers;         // -o names one output for every input
    const char* synopsis; // as the help shows it: "to-tiff IN.pda... [-o OUT.tif]"
    const char* help;     // lines separated by '\n'
};

// Stores an option's value (the empty text for a flag) in the options;
// "" or what is wrong with the value.
using OptionStore = std::string (*)(Options& options, const std::string& value);

struct OptionRow {
    const char* longName; // "output" for --output
    char shortName;       // 'o' for -o, '\0' for none
    const char* valueName; // what the help calls its value ("FILE"), nullptr for a flag
    CommandSet commands;  // the commands that take it; 0 for one that needs no command (--help)
    const char* help;     // lines separated by '\n'
    OptionStore store;
    bool valueOptional = false; // the value comes only attached, "--ocr=deu"; the option may come without it
};

std::span<const CommandRow> CommandRows();
std::span<const OptionRow> OptionRows();

const CommandRow* FindCommand(const std::string& name);

// Every command.
CommandSet EveryCommand();
