// The entry of pdatool's server module (pdatool_server.so), which holds the
// archive server and its HTTP and image libraries, so that only `pdatool
// serve` loads them. The module carries a copy of the application library of
// its own: only plain data crosses between it and pdatool (the settings, the
// port, the warnings, failures as lumpda::Error values).
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "lumpda_server.hpp"

// An archive server that listens.
struct ServingCalls {
    int port = 0;                      // the port listened on
    std::vector<std::string> warnings; // as ArchiveServer::warnings
    std::function<void()> run;         // answers requests until stop is called
    std::function<void(std::chrono::milliseconds grace)> stop; // as ArchiveServer::Stop, from another thread
};

// Opens the archive and listens, as ArchiveServer does (and throws as it does).
using ServerEntry = void (*)(const lumpda::ServerOptions& options, ServingCalls& calls);
constexpr const char* kServerModule = "pdatool_server.so";
constexpr const char* kServerEntry = "PdatoolServe";
