// pdatool serve: the archive server of the application library, on the
// loopback address unless --bind asks for another, with the viewer's files
// installed beside pdatool and the words of --text.
#include <sys/stat.h>

#include <cstdio>
#include <cstring>

#include "commands.h"
#include "interrupts.h"
#include "messages.h"
#include "program_folder.h"
#include "server_part.h"

namespace {

constexpr const char* kLoopback = "127.0.0.1";

// How long the answers being sent when a stopping signal comes have to finish.
constexpr std::chrono::seconds kAnswersGrace{2};

// The viewer's folder, where the build puts it beside bin/ as the install
// does: <prefix>/share/lumpda/viewer for <prefix>/bin/pdatool.
std::string ViewerFolder() { return FromProgramFolder(PDATOOL_VIEWER_FROM_BIN); }

// Only index.html is looked for, and it must be a regular file; stat follows links, so a link to
// one counts. An empty folder name is refused first, as it would otherwise test /index.html.
bool HasViewer(const std::string& folder)
{
    struct stat status {};
    return !folder.empty() && stat((folder + "/index.html").c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

} // namespace

// Returns 0 when the server ends without a signal, 1 when it cannot start or fails, and 128 plus
// the signal's number when one stopped it, as shells report it: 130 for SIGINT (2).
int RunServe(const Options& options)
{
    lumpda::ServerOptions settings;
    settings.archive = lumpda::LocalPath(options.inputs[0]);
    settings.address = options.bind;
    settings.port = options.port;
    settings.timeoutSeconds = options.timeout;
    // MiB to bytes, 256 giving 268435456. The cast comes before the shift because 2048 MiB or more
    // would overflow an int.
    settings.cacheBytes = static_cast<size_t>(options.cacheMiB) << 20;
    settings.textTree = options.text.empty() ? "" : lumpda::LocalPath(options.text);
    settings.viewerFolder = ViewerFolder();
    if (!HasViewer(settings.viewerFolder)) {
        std::fputs(Message("warning: the viewer's files are not in " + lumpda::DisplayName(settings.viewerFolder) +
                           ": the archive is served through IIIF only (install pdatool again)")
                       .c_str(),
                   stderr);
        // The empty name tells both the server and the address line printed below that there is no
        // viewer.
        settings.viewerFolder.clear();
    }
    // Compared as text, so another spelling of the loopback address, such as localhost, gets the
    // warning too.
    if (settings.address != kLoopback)
        std::fputs(Message("warning: listening on " + settings.address +
                           ": other machines may read the archive (leave out --bind to serve this machine only)")
                       .c_str(),
                   stderr);
    try {
        std::string missing;
        const std::optional<ServingCalls> server = OpenServer(settings, missing);
        if (!server) {
            std::fputs(Message(missing).c_str(), stderr);
            return 1;
        }
        for (const std::string& warning : server->warnings)
            std::fputs(Message("warning: --text: " + warning).c_str(), stderr);
        // Takes the port from the server and not from the options, since --port 0 leaves the
        // choice open until the server has one.
        const std::string address = "http://" + settings.address + ":" + std::to_string(server->port);
        if (settings.viewerFolder.empty())
            std::printf("serving %s at %s/iiif/collection.json (stop with Ctrl-C)\n",
                        lumpda::DisplayName(options.inputs[0]).c_str(), address.c_str());
        else
            std::printf("serving %s at %s/ (IIIF at %s/iiif/collection.json; stop with Ctrl-C)\n",
                        lumpda::DisplayName(options.inputs[0]).c_str(), address.c_str(), address.c_str());
        // run() holds this thread while serving, and stdout is buffered when it goes to a pipe or
        // file, so the address would otherwise not appear until the end.
        std::fflush(stdout);
        // Must be in place before run(), which ends through the stop call made here. The callback
        // holds `server` by reference; being declared later, `stopping` is destroyed first and
        // never outlives it.
        const StoppingInPlace stopping([&server](int) { server->stop(kAnswersGrace); });
        server->run();
        const int signal = stopping.signal();
        if (signal == 0) return 0;
        // sigabbrev_np gives the name without its prefix, "INT" or "TERM", so the format supplies
        // the SIG.
        std::printf("stopped serving %s (SIG%s)\n", lumpda::DisplayName(options.inputs[0]).c_str(),
                    sigabbrev_np(signal));
        return 128 + signal;
    } catch (const lumpda::Error& failure) {
        std::fputs(Problem(options.inputs[0], failure).c_str(), stderr);
        return 1;
    }
}
