// http:, https: and ftp: names, read through the internet library and its cache.
#pragma once

#include <cstddef>
#include <cstdint>

struct StreamRecord;

// Open, step 7: when a base URL is given or the name is a URL, loads the internet
// library for this stream and writes the base combined with the name into
// combined (capacity bytes); otherwise, or when they do not combine, leaves
// combined as it is.
void InternetPrepareName(StreamRecord* record, const char* normalisedName, const char* baseUrl,
                         char* combined, size_t capacity);

// True when the name begins with http:, https: or ftp: in any letter case.
bool IsInternetName(const char* name);

// Open, step 8: opens the URL through the cache (downloading it first when it is
// not cached). 0 on success; ERR_OPEN_FAILED sends the name on to the local path.
int32_t InternetStreamOpen(StreamRecord* record, const char* url);

// True for a record opened as an internet stream, also after it was lost
// (its reopen failed): such a record never goes to the local branches.
bool IsInternetStream(const StreamRecord* record);

// The count read (0 at the end), or -1.
int32_t InternetStreamRead(StreamRecord* record, void* buffer, uint32_t count);

// The new position, or -1.
int32_t InternetStreamSeek(StreamRecord* record, int32_t offset, int32_t origin);

// Closes the record's internet handles and releases its library reference.
void InternetStreamRelease(StreamRecord* record);
