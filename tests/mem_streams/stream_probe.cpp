// A shared library of the driver's code that exports its module-stream layer.
// Copied into a test's own folder with a stream module beside it, it finds
// that module as the driver would, and keeps its stream-scheme rows apart
// from every other copy.
#include "stream_probe.h"

extern "C" __attribute__((visibility("default"))) const ModuleStreamProbe* ModuleStreamProbeTable()
{
    static constexpr ModuleStreamProbe kProbe = {FindStreamScheme,  ResolveStreamScheme, ModuleStreamCreate,
                                                 ModuleStreamOpen,  ModuleStreamClose,   ModuleStreamWrite,
                                                 ModuleStreamRead,  ModuleStreamSeek,    ModuleStreamDelete};
    return &kProbe;
}
