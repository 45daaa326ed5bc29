// Until the stream-scheme table is in place, no name has a row: every name is
// a local or internet name, and the passing-on operations are never reached.
#include "module_streams.h"

#include "lumpda_status.h"
#include "stream_name.h"
#include "stream_record.h"

const StreamScheme* ResolveStreamScheme(char* name, StreamRecord* record)
{
    NormaliseStreamName(name);
    if (record) record->scheme = nullptr;
    return nullptr;
}

int32_t ModuleStreamCreate(StreamRecord*, const char*, int32_t, int32_t, const char*, uint32_t) { return ERR_CREATE_FAILED; }
int32_t ModuleStreamOpen(StreamRecord*, const char*, int32_t, int32_t, const char*, uint32_t) { return ERR_OPEN_FAILED; }
int32_t ModuleStreamClose(StreamRecord*, bool* recordReleased) { *recordReleased = false; return ERR_NOT_SUPPORTED; }
int32_t ModuleStreamWrite(StreamRecord*, const void*, uint32_t) { return ERR_NOT_SUPPORTED; }
int32_t ModuleStreamRead(StreamRecord*, void*, uint32_t) { return ERR_NOT_SUPPORTED; }
int32_t ModuleStreamSeek(StreamRecord*, int32_t, int32_t) { return ERR_NOT_SUPPORTED; }
int32_t ModuleStreamDelete(const StreamScheme*, const char*, int32_t) { return ERR_NOT_SUPPORTED; }
