// pdatool: a command-line host of the PDA driver. It loads the driver as a
// host toolkit does (LumIFSetup, the entry table, tag lists of the tag
// library) and converts pages between PDA, TIFF and PNG.
#include <malloc.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>

#include "command_line.h"
#include "commands.h"
#include "driver_table.h"
#include "interrupts.h"
#include "lumnet.h"
#include "messages.h"
#include "standard_descriptors.h"

namespace {

constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;
constexpr size_t kDisplayNameRoom = 256;

int ShowVersion()
{
    char driverName[kDisplayNameRoom] = {};
    Driver().GetName(driverName);
    std::printf("pdatool %s\ndriver: %s\n", PDATOOL_VERSION, driverName);
    return 0;
}

// Every output in progress holds descriptors until the last is done (all the
// pages of a TIFF are committed together): the soft limit rises to the hard one.
void AllowAllDescriptors()
{
    rlimit limit {};
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_NOFILE, &limit);
    }
}

// Each document opened takes and gives back a read window of 64 KiB; the
// allocator keeps a little more at the top of the heap than it would, so that
// it does not hand memory back to the system and ask for it again for each
// of thousands of documents.
void KeepHeapForReuse()
{
    constexpr int kTopPad = 1 << 20;
    mallopt(M_TOP_PAD, kTopPad);
}

} // namespace

int main(int argc, char** argv)
{
    StandardDescriptors standard;
    if (!HoldStandardDescriptors(standard)) {
        std::fputs(Message("cannot open /dev/null to stand for a closed standard descriptor").c_str(), stderr);
        return kExitFailure;
    }
    StopCleanlyOnSignals();
    AllowAllDescriptors();
    KeepHeapForReuse();
    Options options;
    std::string problem = ParseCommandLine(argc, argv, options);
    if (!problem.empty()) {
        std::fputs((Message(problem) + "Try 'pdatool --help'.\n").c_str(), stderr);
        return kExitUsage;
    }
    if (options.help) {
        std::fputs(UsageText().c_str(), stdout);
        return 0;
    }
    if (options.version) return ShowVersion();
    if (std::string closed = ClosedDescriptorProblem(options, standard); !closed.empty()) {
        std::fputs(Message(closed).c_str(), stderr);
        return kExitFailure;
    }
    if (options.refresh) setenv(LUMNET_REFRESH_VARIABLE, "1", 1); // read by the internet library at each open
    if (options.command == "info") return RunInfo(options);
    if (options.command == "check") return RunCheck(options);
    if (options.command == "to-tiff") return RunConversion(options, lumpda::Target::Tiff);
    if (options.command == "to-pdf") return options.ocr ? RunRecognition(options) : RunConversion(options, lumpda::Target::Pdf);
    if (options.command == "serve") return RunServe(options);
    if (options.command == "from-tiff") return RunConversion(options, lumpda::Target::Pda);
    if (options.command == "ocr") return RunRecognition(options);
    return RunConversion(options, lumpda::Target::Png);
}
