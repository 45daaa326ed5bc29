/* The stream operation table through which the driver reaches every byte.
 *
 * The host may read an instance's table (LumPdaGetIOFns) or replace it
 * (LumPdaSetIOFns); stream modules export a table of the same layout.
 * Handles are positive 32-bit integers; every failure is a negative status. */
#ifndef LUMPDA_IOFNS_H
#define LUMPDA_IOFNS_H

#include <stdint.h>

typedef int32_t StreamHandle;

/* Create's attributes word. */
#define IO_CREATE_READONLY 0x0001
#define IO_CREATE_HIDDEN   0x0002
#define IO_CREATE_SYSTEM   0x0004
#define IO_CREATE_NEW      0x8000 /* fail if the file exists (else truncate it) */

/* Open's mode word: bits 0-1 access, bits 4-7 sharing. */
#define IO_OPEN_READ        0x00
#define IO_OPEN_WRITE       0x01
#define IO_OPEN_READWRITE   0x02
#define IO_SHARE_ALL        0x00
#define IO_SHARE_NONE       0x10
#define IO_SHARE_READ       0x20
#define IO_SHARE_WRITE      0x30

/* Seek origins. */
#define IO_SEEK_SET 0
#define IO_SEEK_CUR 1
#define IO_SEEK_END 2

typedef StreamHandle (*IOCreateFn)(const char* name, int32_t reserved, int32_t user,
                                   const char* base, uint32_t attributes);
typedef int32_t (*IODeleteFn)(const char* name, int32_t reserved);
typedef StreamHandle (*IOOpenFn)(const char* name, int32_t reserved, int32_t user,
                                 const char* baseUrl, uint32_t mode);
typedef int32_t (*IOCloseFn)(StreamHandle handle);
/* 0 when every byte was written, else a negative status. */
typedef int32_t (*IOWriteFn)(StreamHandle handle, const void* buffer, uint32_t count);
/* Bytes read, 0 at the end of the data, or a negative status. */
typedef int32_t (*IOReadFn)(StreamHandle handle, void* buffer, uint32_t count);
/* New position from the start of the stream, or a negative value. */
typedef int32_t (*IOSeekFn)(StreamHandle handle, int32_t offset, int32_t origin);
typedef void (*IOSpareFn)(void);

#define IOFNS_VERSION 3
#define IOFNS_SPARE_SLOTS 5

typedef struct IOFns {
    uint16_t version; /* 3 or more for a usable table */
    IOCreateFn Create;
    IODeleteFn Delete;
    IOOpenFn Open;
    IOCloseFn Close;
    IOWriteFn Write;
    IOReadFn Read;
    IOSeekFn Seek;
    IOSpareFn spare[IOFNS_SPARE_SLOTS]; /* never called by the driver */
} IOFns;

/* The entry a stream module exports under the name "RIOGetIOFuncs". */
typedef const IOFns* (*RIOGetIOFuncsFn)(void);

#endif
