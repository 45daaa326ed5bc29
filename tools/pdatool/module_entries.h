// pdatool's modules (the recognition, the server), loaded on first use from
// <lib>/pdatool beside pdatool's bin/ folder and never unloaded: the calls
// they hand out run their code until the process ends.
#pragma once

#include <string>

// The entry named `entry` of the module file `module` ("pdatool_server.so"),
// or null with `problem` saying what is missing and what to install.
// `purpose` names what the module does ("the recognition") for the message.
void* ModuleEntry(const char* module, const char* entry, const std::string& purpose, std::string& problem);
