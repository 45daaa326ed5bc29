/* Status codes of the PDA driver. 0 is success; every failure is negative.
 * The values are shared with the host toolkit and must never change. */
#ifndef LUMPDA_STATUS_H
#define LUMPDA_STATUS_H

#include <stdint.h>

/* Gives each failure a macro with its own negative number and turns such a number back into the
   macro's name. The macros and the switch in LumStatusName are two lists that must be kept in
   step: a code added to the first without a case in the second still compiles, but its name comes
   back null. */
#define ERR_NO_SUCH_PAGE            (-4401)
#define ERR_SHORT_READ              (-4415)
#define ERR_BAD_FORMAT              (-4453)
#define ERR_NO_MEMORY               (-4500)
#define ERR_INVALID_PARAMETER       (-4501)
#define ERR_WRITE_FAILED            (-4505)
#define ERR_CLOSE_FAILED            (-4507)
#define ERR_CREATE_FAILED           (-4508)
#define ERR_DISK_FULL               (-4509)
#define ERR_INVALID_HANDLE          (-4510)
#define ERR_ACCESS_DENIED           (-4513)
#define ERR_FILE_NOT_FOUND          (-4514)
#define ERR_OPEN_FAILED             (-4515)
#define ERR_SEEK_FAILED             (-4517)
#define ERR_NOT_SUPPORTED           (-4518)
#define ERR_END_OF_DATA             (-4522)
#define ERR_IO_FAILURE              (-4523)
#define ERR_DELETE_FAILED           (-4524)
#define ERR_LOCK_VIOLATION          (-4542)
#define ERR_SHARING_BUFFER_EXCEEDED (-4543)
#define ERR_READ_FAILED             (-4546)
#define ERR_TAG_LIBRARY_VERSION     (-4594)
#define ERR_PAGE_LIMIT              (-4607)
/* These two lie far outside the -4401 to -4607 span of the other codes, so a test for that span
   misses them, while a test for a value below 0 does not. */
#define ERR_FIELD_OVERFLOW          (-15004)
#define ERR_LENGTH_OVERFLOW         (-15005)

/* The name of a status code, for messages and tools: "ERR_SHORT_READ" for -4415,
 * "OK" for 0, and null for a value that is not one of the codes above. */
static inline const char* LumStatusName(int32_t status)
{
    /* The names are string literals, so a result lasts as long as the program and is not freed.
       Two codes with the same number would make equal case labels, which stops the build. */
    switch (status) {
    case 0: return "OK";
    case ERR_NO_SUCH_PAGE: return "ERR_NO_SUCH_PAGE";
    case ERR_SHORT_READ: return "ERR_SHORT_READ";
    case ERR_BAD_FORMAT: return "ERR_BAD_FORMAT";
    case ERR_NO_MEMORY: return "ERR_NO_MEMORY";
    case ERR_INVALID_PARAMETER: return "ERR_INVALID_PARAMETER";
    case ERR_WRITE_FAILED: return "ERR_WRITE_FAILED";
    case ERR_CLOSE_FAILED: return "ERR_CLOSE_FAILED";
    case ERR_CREATE_FAILED: return "ERR_CREATE_FAILED";
    case ERR_DISK_FULL: return "ERR_DISK_FULL";
    case ERR_INVALID_HANDLE: return "ERR_INVALID_HANDLE";
    case ERR_ACCESS_DENIED: return "ERR_ACCESS_DENIED";
    case ERR_FILE_NOT_FOUND: return "ERR_FILE_NOT_FOUND";
    case ERR_OPEN_FAILED: return "ERR_OPEN_FAILED";
    case ERR_SEEK_FAILED: return "ERR_SEEK_FAILED";
    case ERR_NOT_SUPPORTED: return "ERR_NOT_SUPPORTED";
    case ERR_END_OF_DATA: return "ERR_END_OF_DATA";
    case ERR_IO_FAILURE: return "ERR_IO_FAILURE";
    case ERR_DELETE_FAILED: return "ERR_DELETE_FAILED";
    case ERR_LOCK_VIOLATION: return "ERR_LOCK_VIOLATION";
    case ERR_SHARING_BUFFER_EXCEEDED: return "ERR_SHARING_BUFFER_EXCEEDED";
    case ERR_READ_FAILED: return "ERR_READ_FAILED";
    case ERR_TAG_LIBRARY_VERSION: return "ERR_TAG_LIBRARY_VERSION";
    case ERR_PAGE_LIMIT: return "ERR_PAGE_LIMIT";
    case ERR_FIELD_OVERFLOW: return "ERR_FIELD_OVERFLOW";
    case ERR_LENGTH_OVERFLOW: return "ERR_LENGTH_OVERFLOW";
    /* Positive values and the tag library's own statuses, such as -16001, end here too, so a
       caller checks for null before printing. */
    default: return 0;
    }
}

#endif
