// The archive server, from pdatool's server module (see server_entry.h).
#pragma once

#include <optional>
#include <string>

#include "server_entry.h"

// Opens the archive and listens, throwing lumpda::Error as ArchiveServer
// does; nothing with `problem` set when the module or a library it needs is
// not installed.
std::optional<ServingCalls> OpenServer(const lumpda::ServerOptions& options, std::string& problem);
