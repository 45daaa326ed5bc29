// The module-stream layer of the driver, reached inside a copy of it that a
// test loads from a folder of its own (stream_probe.cpp).
#pragma once

#include "module_streams.h"

struct ModuleStreamProbe {
    decltype(&FindStreamScheme) find;
    decltype(&ResolveStreamScheme) resolve;
    decltype(&ModuleStreamCreate) create;
    decltype(&ModuleStreamOpen) open;
    decltype(&ModuleStreamClose) close;
    decltype(&ModuleStreamWrite) write;
    decltype(&ModuleStreamRead) read;
    decltype(&ModuleStreamSeek) seek;
    decltype(&ModuleStreamDelete) remove;
};

// The name of the probe's one exported entry, of type ModuleStreamProbeFn.
constexpr char kModuleStreamProbeEntry[] = "ModuleStreamProbeTable";
using ModuleStreamProbeFn = const ModuleStreamProbe* (*)();
