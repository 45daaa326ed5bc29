/*
 * Fetches the server module's entry and has it fill in the calls; without an entry it returns
 * nothing.
 */
#include "server_part.h"

#include "module_entries.h"

std::optional<ServingCalls> OpenServer(const lumpda::ServerOptions& options, std::string& problem)
{
    auto entry = reinterpret_cast<ServerEntry>(ModuleEntry(kServerModule, kServerEntry, "the server", problem));
    if (!entry) return std::nullopt;
    ServingCalls calls;
    entry(options, calls);
    return calls;
}
