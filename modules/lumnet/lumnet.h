/* liblumnet.so: the internet library of the PDA driver.
 *
 * Reads http:, https: and ftp: resources through a per-user on-disk cache.
 * A session opened with LUMNET_OFFLINE opens URLs from the cache alone; an
 * online session downloads the URL into the cache first. Either way the
 * resource handle reads and positions the cached copy with local file
 * operations. The driver loads this library only when a stream needs it and
 * looks every entry up by name. */
#ifndef LUMNET_H
#define LUMNET_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct LumNetHandle LumNetHandle; /* a session or a resource */

#define LUMNET_OFFLINE 0x01000000u /* session flag: serve URLs from the cache alone */

/* Move methods of LumNetSetFilePointer. */
#define LUMNET_FROM_START   0
#define LUMNET_FROM_CURRENT 1
#define LUMNET_FROM_END     2

/* Resolves relative against base (an empty base takes relative as it is) and
 * writes the URL into buffer. *length is the buffer's room for characters, the
 * terminator not counted; on success it becomes the URL's length. Returns 1, or
 * 0 with buffer untouched when a URL cannot be made or does not fit. */
int LumNetCombineUrl(const char* base, const char* relative, char* buffer, uint32_t* length);

/* A session that names itself by agent, or null. */
LumNetHandle* LumNetOpen(const char* agent, uint32_t flags);

/* The resource of an http:, https: or ftp: URL, or null.
 *
 * An offline session serves, without a request: a cached copy that is fresh
 * by its response's own headers (Cache-Control max-age or no-cache, Expires,
 * else a tenth of the time since Last-Modified, at most a day; an ftp file's
 * modification time counts as its Last-Modified); the copy that the last
 * online open of the URL in this process served, whatever its freshness; and
 * a URL that the session served before. Null otherwise.
 *
 * An online session serves a fresh copy as it is; otherwise it asks the
 * server: with If-None-Match and If-Modified-Since over http (the latter
 * only for a Last-Modified a second or more before the response's Date; a
 * 304 keeps the copy), by the file's size and modification time over ftp (the file is
 * fetched again when either differs). A new body replaces the copy, or is
 * served once and not kept when marked no-store. When the server cannot be
 * reached (no connection, a timeout, a cut transfer, a 5xx), a stale copy is
 * served, unless its response said no-cache or must-revalidate. Null when
 * there is nothing to serve: the download fails, is not a 2xx response, is
 * larger than 2^31 - 1 bytes, or was redirected from https to plain http.
 *
 * Only a regular file of this user's, with one link and writable by no one
 * else, counts as cached; its response is kept in an extended attribute of
 * the file (without extended attributes a copy is never fresh). */
LumNetHandle* LumNetOpenUrl(LumNetHandle* session, const char* url);

/* Reads up to count bytes; 1 with *countRead set (0 at the end), or 0. */
int LumNetReadFile(LumNetHandle* resource, void* buffer, uint32_t count, uint32_t* countRead);

/* Sets the read position; the new position, or -1 (a target before the start
 * or beyond 2^31 - 1). */
int32_t LumNetSetFilePointer(LumNetHandle* resource, int32_t distance, uint32_t moveMethod);

/* Closes a session or a resource; 1, or 0 for a null handle. */
int LumNetCloseHandle(LumNetHandle* handle);

#define LUMNET_COMBINE_URL_ENTRY    "LumNetCombineUrl"
#define LUMNET_OPEN_ENTRY           "LumNetOpen"
#define LUMNET_OPEN_URL_ENTRY       "LumNetOpenUrl"
#define LUMNET_READ_FILE_ENTRY      "LumNetReadFile"
#define LUMNET_SET_FILE_POINTER_ENTRY "LumNetSetFilePointer"
#define LUMNET_CLOSE_HANDLE_ENTRY   "LumNetCloseHandle"

/* Setting read by every download: the path of a PEM file of certificate
 * authorities trusted in addition to the system's store. */
#define LUMNET_EXTRA_CA_FILE_VARIABLE "LUMNET_EXTRA_CA_FILE"

/* Setting read by every open: "1" revalidates each URL with its server the
 * first time the process opens it, however fresh its cached copy is. */
#define LUMNET_REFRESH_VARIABLE "LUMNET_REFRESH"

#ifdef __cplusplus
}
#endif

#endif
