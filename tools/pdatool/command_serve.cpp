// pdatool serve: the archive server of the application library, on the
// loopback address unless --bind asks for another.
#include <cstdio>

#include "commands.h"
#include "lumpda_server.hpp"
#include "messages.h"

namespace {

constexpr const char* kLoopback = "127.0.0.1";

} // namespace

int RunServe(const Options& options)
{
    lumpda::ServerOptions settings;
    settings.archive = lumpda::LocalPath(options.inputs[0]);
    settings.address = options.bind;
    settings.port = options.port;
    settings.timeoutSeconds = options.timeout;
    settings.cacheBytes = static_cast<size_t>(options.cacheMiB) << 20;
    if (settings.address != kLoopback)
        std::fputs(Message("warning: listening on " + settings.address +
                           ": other machines may read the archive (leave out --bind to serve this machine only)")
                       .c_str(),
                   stderr);
    try {
        lumpda::ArchiveServer server(settings);
        std::printf("serving %s at http://%s:%d/iiif/collection.json (stop with Ctrl-C)\n",
                    lumpda::DisplayName(options.inputs[0]).c_str(), settings.address.c_str(), server.port());
        std::fflush(stdout);
        server.Run();
        return 0;
    } catch (const lumpda::Error& failure) {
        std::fputs(Message(failure.description()).c_str(), stderr);
        return 1;
    }
}
