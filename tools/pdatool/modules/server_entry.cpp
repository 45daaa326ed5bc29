// The server module's entry: the archive server behind plain calls.
#include "server_entry.h"

#include <memory>

extern "C" __attribute__((visibility("default"))) void PdatoolServe(const lumpda::ServerOptions& options,
                                                                    ServingCalls& calls)
{
    // Shared by run and stop, so the server outlives this function and lasts until the last copy
    // of either call is gone.
    auto server = std::make_shared<lumpda::ArchiveServer>(options);
    calls.port = server->port();
    calls.warnings = server->warnings();
    calls.run = [server] { server->Run(); };
    calls.stop = [server](std::chrono::milliseconds grace) { server->Stop(grace); };
}
