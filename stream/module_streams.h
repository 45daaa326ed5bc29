// Names served by separately loaded stream modules ("mem://" by "roradad").
#pragma once

#include <cstdint>

struct StreamRecord;
struct StreamScheme;

// The first stream-scheme row whose prefix begins the name (letter case
// counts), or null. Loads nothing.
const StreamScheme* FindStreamScheme(const char* name);

// Normalises the name in place, finds its stream-scheme row and loads the row's
// module on first use. Stores the row (or null) into record->scheme when a
// record is given; returns the row, also when its module could not be loaded.
// A module is asked for its table once: a module that cannot be loaded, lacks
// the entry or hands out a table older than version 3 is never tried again,
// and an accepted module stays loaded for the life of the process.
// Safe to call from several threads.
const StreamScheme* ResolveStreamScheme(char* name, StreamRecord* record);

// Passing the default table's operations on to the module of a row. Create
// and Open return 0 with record->moduleStream set, or the driver's failure
// status (the module's own is not passed on). A module handle outside 1..32767
// is refused: only its low 16 bits are kept, so it would act on another
// stream; a positive one is closed in the module first. Close reports through
// *recordReleased whether the stream is gone and its record may be freed.
int32_t ModuleStreamCreate(StreamRecord* record, const char* name, int32_t reserved, int32_t user,
                           const char* base, uint32_t attributes);
int32_t ModuleStreamOpen(StreamRecord* record, const char* name, int32_t reserved, int32_t user,
                         const char* baseUrl, uint32_t mode);
int32_t ModuleStreamClose(StreamRecord* record, bool* recordReleased);
int32_t ModuleStreamWrite(StreamRecord* record, const void* buffer, uint32_t count);
int32_t ModuleStreamRead(StreamRecord* record, void* buffer, uint32_t count);
int32_t ModuleStreamSeek(StreamRecord* record, int32_t offset, int32_t origin);
int32_t ModuleStreamDelete(const StreamScheme* row, const char* name, int32_t reserved);
