// A stream module that misbehaves on purpose, for the driver's failure cases.
// Variants are built from this one source:
//   SCRIPTED_TABLE_VERSION  the version word of its table (3 when not given)
//   SCRIPTED_SLOTLESS       a table with Create and Open only
//   SCRIPTED_NO_ENTRY       no "RIOGetIOFuncs" entry at all
// Create and Open return the handle set with ScriptedModuleSetHandle (1 at
// first); Close remembers the handle it was given.
#include <atomic>

#include "lumpda_iofns.h"

#ifndef SCRIPTED_TABLE_VERSION
#define SCRIPTED_TABLE_VERSION IOFNS_VERSION
#endif

#define SCRIPTED_API extern "C" __attribute__((visibility("default")))

namespace {

std::atomic<StreamHandle> gHandle{1};
std::atomic<StreamHandle> gLastClosed{0};

StreamHandle ScriptedCreate(const char*, int32_t, int32_t, const char*, uint32_t) { return gHandle; }
StreamHandle ScriptedOpen(const char*, int32_t, int32_t, const char*, uint32_t) { return gHandle; }

#ifdef SCRIPTED_SLOTLESS
[[maybe_unused]] constexpr IOFns kTable = {SCRIPTED_TABLE_VERSION, ScriptedCreate, nullptr, ScriptedOpen, nullptr,
                                           nullptr,                nullptr,        nullptr, {}};
#else
int32_t ScriptedDelete(const char*, int32_t) { return 0; }
int32_t ScriptedClose(StreamHandle handle)
{
    gLastClosed = handle;
    return 0;
}
int32_t ScriptedWrite(StreamHandle, const void*, uint32_t) { return 0; }
int32_t ScriptedRead(StreamHandle, void*, uint32_t) { return 0; }
int32_t ScriptedSeek(StreamHandle, int32_t, int32_t) { return 0; }

[[maybe_unused]] constexpr IOFns kTable = {SCRIPTED_TABLE_VERSION, ScriptedCreate, ScriptedDelete, ScriptedOpen, ScriptedClose,
                                           ScriptedWrite,          ScriptedRead,   ScriptedSeek,   {}};
#endif

} // namespace

#ifndef SCRIPTED_NO_ENTRY
SCRIPTED_API const IOFns* RIOGetIOFuncs(void) { return &kTable; }
#endif

// Also forgets the handle that Close was last given.
SCRIPTED_API void ScriptedModuleSetHandle(StreamHandle handle)
{
    gHandle = handle;
    gLastClosed = 0;
}
SCRIPTED_API StreamHandle ScriptedModuleLastClosed(void) { return gLastClosed; }
