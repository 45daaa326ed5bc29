// Until the internet library is in place, no name is opened as a URL: every
// name goes on to the local path.
#include "internet_streams.h"

#include "lumpda_status.h"
#include "stream_record.h"

void InternetPrepareName(StreamRecord*, const char*, const char*, char*, size_t) {}
bool IsInternetName(const char*) { return false; }
int32_t InternetStreamOpen(StreamRecord*, const char*) { return ERR_OPEN_FAILED; }
bool IsInternetStream(const StreamRecord* record) { return record->internet.resource != nullptr; }
int32_t InternetStreamRead(StreamRecord*, void*, uint32_t) { return ERR_READ_FAILED; }
int32_t InternetStreamSeek(StreamRecord*, int32_t, int32_t) { return ERR_SEEK_FAILED; }
void InternetStreamRelease(StreamRecord*) {}
